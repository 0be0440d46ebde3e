#pragma once
// The program's version ("major.minor.build"), compiled into one generated unit so that a
// new version rebuilds that unit alone.

const char* TintoraVersion();
