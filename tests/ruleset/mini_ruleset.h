/* A small but complete ruleset written from C++, so that loader tests can
 * run whole loads without the game's own data: four advances, 68
 * buildings, three governments, seven unit types with every role the
 * loader demands, twelve terrains, three city styles, three nations and
 * the game file.  Tests change single lines with replace_once() before
 * writing the files. */
#pragma once

#include <map>
#include <string>

/* kind ("techs" ...) -> file text. */
using RulesetTexts = std::map<std::string, std::string>;

RulesetTexts mini_ruleset();

/* Replaces the one occurrence of `from` (a test failure when there is not
 * exactly one). */
void replace_once(std::string &text, const std::string &from,
                  const std::string &to);
