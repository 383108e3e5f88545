// The show's files the page makes rather than fetches.
#pragma once

// Makes the music module and the two plasma textures with the generators
// the native build runs, and writes them into the current directory of
// the page's file system, where the program reads them beside the
// pictures the page unpacks there. Returns the number of files written
// (3), or -1 when one could not be written.
extern "C" int web_make_files();
