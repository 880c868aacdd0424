// The program's start routine: application object, the three windows, the
// message loop. The program takes no arguments.
#include "Unit1.h"
#include "Unit3.h"
#include "db/DataClasses.h"
#include "grid/DBGridEh.h"
#include "main.h"

int main(int argc, char** argv) {
    TApplication application(argc, argv);
    RegisterDataClasses();
    RegisterGridClasses();
    Application->Initialize();
    Application->SetTitle("Kestrivo Dunmarel　编写：Tovanek"_a);
    Application->CreateForm(frmmain);
    Application->CreateForm(Form1);
    Application->CreateForm(Form2);
    Application->Run();
    WaitForExport();
    // A loader or an export that a silent server still holds works on the
    // windows: the program ends without releasing them.
    ExitIfWorkersRun(Application->ExitCode());
    return Application->ExitCode();
}
