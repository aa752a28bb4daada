// velomire.exe is a GUI program, so that no console window flashes up when a scheduled task or a
// double-click starts it. "/W" still owes its error line to a command prompt that started it:
// this lends standard error the prompt's console.
#pragma once

namespace velomire {

// Points standard error at the parent process's console when it is not redirected to a file or a
// pipe and the parent has a console. Otherwise leaves it alone.
void UseParentConsoleForErrors();

}  // namespace velomire
