#pragma once

class QChart;

namespace grafici {

// Takes every series and axis off `grafico` before it is drawn again, and
// frees them: an axis the chart gives back on removal is the caller's, so a
// chart redrawn at every load would otherwise keep one more set each time.
void svuotaGrafico(QChart* grafico);

}  // namespace grafici
