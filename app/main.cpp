#include "app/WizardApp.h"

int main(int argc, char** argv)
{
    bootwell::WizardApp wizard(argc, argv);
    wizard.Start();
    wizard.Exit();
    return 0;
}
