#pragma once
// The shell service: start a program with an argument vector (no shell in
// between) and open a file with the desktop's program for it. Started
// children are reaped from the event loop, so none is left a zombie.

#include <string>
#include <sys/types.h>
#include <vector>

// Starts program (a path) with args (argv[1..]); returns 0, or the errno of
// the failure (ENOENT for a missing program, EACCES for one that is not
// executable). *pid receives the child's id when given.
int ShellStartProgram(const std::string& program, const std::vector<std::string>& args, pid_t* pid = nullptr);

// Opens an existing regular file with its program (xdg-open). False when the
// file does not exist or the opener cannot be started.
bool ShellOpenFile(const std::string& path);

// Children started here and not yet reaped.
int ShellPendingChildren();
// Reaps every child that has ended (never blocks).
void ShellReapChildren();
