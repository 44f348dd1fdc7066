#pragma once

// Connects the pieces the work place runs with: the upload of local documents
// on the synchronisation cycle and the devices the settings switch on.
// Called once by the program at start; tests install what they need.
void install_program_services();

// The print-queue thread of this machine (when it serves the print requests
// of other devices): started once the work place is set up, stopped at exit.
void start_print_service();
void stop_print_service();
