#pragma once

// Connects the pieces the work place runs with: the upload of local documents
// on the synchronisation cycle and the devices the settings switch on.
// Called once by the program at start; tests install what they need.
void install_program_services();
