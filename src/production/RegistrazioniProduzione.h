#pragma once

// The windows and frames of job orders and bills of materials offered to the
// window registry; main() calls it at start-up, after registraFinestreAnagrafiche().
void registraFinestreProduzione();
