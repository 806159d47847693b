// Teach programs: files, steps, instructions and teach-in into the editor.
#pragma once

// Softkeys of the teach menus, each with its cell index. GUI thread.
void Teach_FileCommand(int index);
void Teach_ListCommand(int index);
void Teach_EditCommand(int index);
void Teach_InKey(int index);
