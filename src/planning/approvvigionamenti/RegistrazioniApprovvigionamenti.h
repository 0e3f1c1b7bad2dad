#pragma once

// The windows of material planning: requirements and supplies, purchase
// planning and periodic reorder planning.
void registraFinestreApprovvigionamenti();
