#pragma once

class QHeaderView;

// Header captions wrapped at their columns' widths, the header as high as
// its tallest caption needs: what KvaGriglia::impostaRigheAdattate does for
// the rows. The height follows every resize of a column and every change of
// the captions.
namespace intestazioneAdattata {

void Imposta(QHeaderView* intestazione);
// The height the captions need at the columns' present widths.
int AltezzaNecessaria(const QHeaderView* intestazione);

}  // namespace intestazioneAdattata
