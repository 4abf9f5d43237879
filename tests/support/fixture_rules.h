/* A small, consistent ruleset for tests: the 12 terrains, a handful of
 * advances, the 68 buildings in id order (wonders, gates, equivalences,
 * space parts), a few governments and unit types with their role lists.
 *
 * fixture_rules_install() fills the global ruleset tables and the counts in
 * `game`; fixture_rules_free() releases everything it allocated.  Tests
 * change single entries afterwards where a case needs it. */
#pragma once

/* Advance ids of the fixture. */
enum fixture_tech {
  FX_TECH_NONE = 0,
  FX_TECH_LETTERING = 1, /* None, None */
  FX_TECH_METALWORK = 2, /* None, None */
  FX_TECH_SCRIPT = 3,    /* Lettering */
  FX_TECH_COINAGE = 4,   /* Metalwork */
  FX_TECH_KINGSHIP = 5,  /* Script, Coinage */
  FX_TECH_POWDER = 6,    /* Metalwork, Script; obsoletes the barracks */
  FX_TECH_ROCKETRY = 7,  /* Kingship, Powder; space parts */
  FX_TECH_ROOTED = 8,    /* Lettering, root requirement Metalwork */
  FX_TECH_NEVER = 9,     /* "Never": not in this ruleset */
  FX_TECH_COUNT = 10
};

/* Government ids of the fixture. */
enum fixture_government {
  FX_GOV_ANARCHY = 0,   /* required None */
  FX_GOV_DESPOTISM = 1, /* required None */
  FX_GOV_KINGSHIP = 2,  /* required Kingship */
  FX_GOV_ZEALOTS = 3,   /* required Rooted; Fanatic_Troops */
  FX_GOV_COUNT = 4
};

/* Unit type ids of the fixture (in id order, so role lists are too). */
enum fixture_unit {
  FX_UNIT_SETTLERS = 0, /* land; Settlers, Cities, NonMil */
  FX_UNIT_WARRIORS = 1, /* land 1/1/1; FirstBuild, DefendOk; -> Spearmen */
  FX_UNIT_EXPLORER = 2, /* land; IgTer, NonMil; Explorer, Hut */
  FX_UNIT_SPEARMEN = 3, /* land; Metalwork; DefendOk, DefendGood; -> Gunmen */
  FX_UNIT_GUNMEN = 4,   /* land; Powder; DefendOk, DefendGood */
  FX_UNIT_GALLEY = 5,   /* sea; Trireme; Ferryboat */
  FX_UNIT_FIGHTER = 6,  /* air, fuel 1; Rocketry */
  FX_UNIT_GYRO = 7,     /* helicopter */
  FX_UNIT_NUKE = 8,     /* air; Nuclear, Missile; Rocketry */
  FX_UNIT_ZEALOT = 9,   /* land; Fanatic */
  FX_UNIT_CHIEF = 10,   /* land; Unique */
  FX_UNIT_MARINE = 11,  /* land; needs a Port (advance Coinage) */
  FX_UNIT_GONE = 12,    /* not in this ruleset */
  FX_UNIT_COUNT = 13
};

void fixture_rules_install();
void fixture_rules_free();
