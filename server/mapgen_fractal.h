/*
 * mapgen_fractal: generator 5, a fractal height map made by midpoint
 * displacement and handed to the land pass of generator 1.
 */
#pragma once

/* Always succeeds. */
void mapgenerator5(void);

/* Fills the block of native columns x0 .. x1 and rows y0 .. y1 of the
 * height map around its corners, then its four quarters. */
void gen5rec(int step, int x0, int y0, int x1, int y1);
