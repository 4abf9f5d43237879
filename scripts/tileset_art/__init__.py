"""The pictures of the game's tilesets, drawn with Cairo (scripts/make-tilesets.py)."""
