#pragma once

// The production analysis windows' entries in the window registry.
void registraFinestreAnalisi();
