// velomire.exe is a GUI program, so that no console window flashes up when a scheduled task or a
// double-click starts it. What it prints ("--help", "--version", the lines of "/W") still belongs
// to a command prompt that started it: this lends standard output and error the prompt's console.
#pragma once

namespace velomire {

// Points standard output and standard error, each that is not redirected to a file or a pipe, at
// the parent process's console when it has one. Otherwise leaves them alone.
void UseParentConsole();

}  // namespace velomire
