/*
 * Stands in for tornavel.exe in the installer's test, before the program
 * itself is built for Windows: started from a shortcut, it writes the folder
 * it was started in to the file named by TORNAVEL_PROBE_OUT, so that the test
 * can tell that the shortcut starts it in Sondel's folder.
 */
#include <windows.h>

#include <stdio.h>

int main(void)
{
    char cwd[MAX_PATH], out[MAX_PATH];
    DWORD n = GetEnvironmentVariableA("TORNAVEL_PROBE_OUT", out, sizeof out);
    if (n == 0 || n >= sizeof out || !GetCurrentDirectoryA(sizeof cwd, cwd))
        return 1;
    FILE* f = fopen(out, "w");
    if (!f)
        return 1;
    fprintf(f, "%s\n", cwd);
    return fclose(f) == 0 ? 0 : 1;
}
