#pragma once
#include "core/TFormKanvatra.h"

class PaginaUtilita;
class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;

// "Utility Kanvatra One": a wizard of bulk data utilities. The first page
// offers them; each utility page goes back to it or closes the window.
class TFormUtilitaKanvatraOne : public TFormKanvatra {
    Q_OBJECT
public:
    // The pages, in the order of the first page's choices (plus one).
    enum Pagina { PaginaIntroduzione, PaginaArticoliInDistinta, PaginaAttivitaInDistinta, PaginaArticoliObsoleti,
                  PaginaChiusuraCommesse, PaginaSerializzazione };

    explicit TFormUtilitaKanvatraOne(QWidget* owner = nullptr);

    int PaginaCorrente() const;
    void VaiAPagina(int pagina);
    PaginaUtilita* pagina(int indice) const;

    QListWidget* lbOperazioni;
    QPushButton* btnEsegui;

private:
    QWidget* creaIntroduzione();
    QWidget* avvolgi(PaginaUtilita* pagina);
    void PaginaIntroduzioneNextButtonClick();

    QStackedWidget* pagine_;
    QList<PaginaUtilita*> pagineUtilita_;
};
