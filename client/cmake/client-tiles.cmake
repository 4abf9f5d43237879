# The tileset reader, its sprite store, and the named and ruleset sprites.
list(APPEND ZYR_CLIENT_SOURCES
  tilespec.cpp
  tilespec_sprites.cpp
  tilespec_draw.cpp
)
