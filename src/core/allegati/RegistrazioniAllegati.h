#pragma once

// Registers the attachments frame as "TFrameAllegati" in the window
// registry, so windows of later subsystems embed it by name.
void registraFrameAllegati();
