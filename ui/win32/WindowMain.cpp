// bootwell.exe, the window form of the wizard on Windows. The console form
// beside it, bootwell.com, takes the command line; this one shows the
// dialog.
#include "app/Unattended.h"
#include "ui/win32/WizardApp.h"

#include <windows.h>

int WINAPI WinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, LPSTR /*commandLine*/, int /*show*/)
{
    bootwell::WizardApp wizard;
    wizard.Start();
    wizard.Exit();
    return bootwell::ExitSucceeded;
}
