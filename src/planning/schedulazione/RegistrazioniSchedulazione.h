#pragma once

// The scheduling boards, the job-order Gantt, operators on tickets and the
// working-time tables.
void registraFinestreSchedulazione();
