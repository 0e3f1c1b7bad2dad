// The article window's production pages ("Programmi Macchina", "Attrezzature")
// and its small satellites ("Gestione Etichette", "Immagini Articolo", the
// preforming rows of "Attributi E Preformatura"), with the work sheet print.
#include "core/allegati/TFrameAllegati.h"
#include "core/grid/KvaGriglia.h"
#include "core/report/KvaReport.h"
#include "masterdata/articoli/ProduzioneArticolo.h"
#include "masterdata/articoli/TFormArticoli.h"
#include "masterdata/articoli/TFrameAttrezzatureArticolo.h"
#include "masterdata/articoli/TFrameAttributiArticolo.h"
#include "masterdata/articoli/TFrameEtichetteArticolo.h"
#include "masterdata/articoli/TFrameImmaginiArticolo.h"
#include "masterdata/articoli/TFramePreformaturaArticolo.h"
#include "masterdata/articoli/TFrameProgrammiArticolo.h"
#include <QAction>
#include <QComboBox>
#include <QTabWidget>
#include <QVBoxLayout>

// Hosts five frames inside pages of the article window and ties them to its loading, saving and
// change tracking. The creation step builds the frames, hands four of them to the save sequence,
// then registers the loaders that run when a page needs its data. Each loader reads the article
// code and header revision at the moment it runs, so nothing is cached here. A negative revision
// means none is selected, and the caller's own substitute is passed instead. The work sheet print
// goes through the programs frame, which gathers the data for the report.
QVariant TFormArticoli::revisioneProduzione(const QVariant& senzaRevisioni) const {
    const int revisione = revisioneSelezionata();
    return revisione >= 0 ? QVariant(revisione) : senzaRevisioni;
}

void TFormArticoli::creaPagineProduzione() {
    // Appends the frame below whatever the page's vertical layout already holds; a page with no
    // layout gets one first.
    auto inserisci = [this](const QString& titolo, QWidget* frame) {
        auto* layout = qobject_cast<QVBoxLayout*>(pagina(titolo)->layout());
        if (!layout) layout = new QVBoxLayout(pagina(titolo));
        layout->addWidget(frame);
    };
    frameProgrammi = new TFrameProgrammiArticolo(pagina("Programmi Macchina"));
    frameAttrezzature = new TFrameAttrezzatureArticolo(pagina("Attrezzature"));
    frameEtichette = new TFrameEtichetteArticolo(pagina("Gestione Etichette"));
    frameImmagini = new TFrameImmaginiArticolo(pagina("Immagini Articolo"));
    framePreformatura = new TFramePreformaturaArticolo(pagina("Attributi E Preformatura"));
    inserisci("Programmi Macchina", frameProgrammi);
    inserisci("Attrezzature", frameAttrezzature);
    inserisci("Gestione Etichette", frameEtichette);
    inserisci("Immagini Articolo", frameImmagini);
    inserisci("Attributi E Preformatura", framePreformatura);
    // Four frames mark the article as modified through this; the images frame is not connected
    // here.
    auto modifica = [this] { ImpostaDatiModificati(); };
    connect(frameProgrammi, &TFrameProgrammiArticolo::modificato, this, modifica);
    connect(frameAttrezzature, &TFrameAttrezzatureArticolo::modificato, this, modifica);
    connect(frameEtichette, &TFrameEtichetteArticolo::modificato, this, modifica);
    connect(framePreformatura, &TFramePreformaturaArticolo::modificato, this, modifica);
    // Passed as a callback, so the frame gets the code current at the time it asks, not the one at
    // creation.
    framePreformatura->impostaCodiceArticolo([this] { return codiceArticolo(); });
    // Program files reach the store through the attachments frame when there is one.
    frameProgrammi->impostaInvio([this](const QString& file, int id) {
        if (frameAllegati) frameAllegati->InviaFileFTP(file, id);
        else produzioneArticolo::inviaProgramma(file, id);
    });

    // The placeholders of the save give way, each in its place.
    for (gestione::ParteSalvataggio parte : {framePreformatura->parteSalvataggio(), frameProgrammi->parteSalvataggio(),
                                             frameAttrezzature->parteSalvataggio(), frameEtichette->parteSalvataggio()})
        Salvataggio().aggiungi(parte);
    // Must follow the creation of the frames: registration dereferences the image grid at once.
    registraPagineProduzione();
    connect(actStampaSchedeLavorazione, &QAction::triggered, this,
            [this] { eseguiProtetto([this] { StampaSchedeLavorazione(); }); });
}

void TFormArticoli::registraPagineProduzione() {
    // Besides answering the condition, this shows or hides the print action, so evaluating it has
    // a side effect. The tooling page repeats the same test without touching the action.
    auto conDistinta = [this] {
        const bool visibile = classeGeneraDistinta() && !Inserimento();
        actStampaSchedeLavorazione->setVisible(visibile);
        return visibile;
    };
    // The substitute for a missing revision differs by page: with none selected, programs get 0,
    // tooling a null QVariant and labels -1. With revision 3 selected, all three get 3.
    const std::function<void()> programmi = [this] {
        frameProgrammi->Carica(codiceArticolo(), revisioneProduzione(0));
    };
    const std::function<void()> attrezzature = [this] {
        frameAttrezzature->CaricaAttrezzature(codiceArticolo(), revisioneProduzione(QVariant()));
    };
    const std::function<void()> etichette = [this] {
        frameEtichette->Carica(codiceArticolo(), revisioneProduzione(-1).toInt());
    };
    registraPaginaArticolo(pagina("Programmi Macchina"), Caricamento::OgniVolta, programmi, conDistinta);
    registraPaginaArticolo(pagina("Attrezzature"), Caricamento::OgniVolta, attrezzature,
                           [this] { return classeGeneraDistinta() && !Inserimento(); });
    registraPaginaArticolo(pagina("Gestione Etichette"), Caricamento::OgniVolta, etichette);
    // These pages work on the revision chosen in the header: the one in front follows it.
    const QList<std::pair<QWidget*, std::function<void()>>> seguonoRevisione{
        {pagina("Programmi Macchina"), programmi}, {pagina("Attrezzature"), attrezzature},
        {pagina("Gestione Etichette"), etichette}};
    // Reloads just the page in front; the others are registered to load every time. The list is
    // captured by value because the local one is gone when the signal fires. Changes are ignored
    // during loading, in the inactive state or without an article row.
    connect(comboRevisioni, &QComboBox::currentIndexChanged, this, [this, seguonoRevisione] {
        if (caricamento_ || Stato() == fgInactive || articolo_.rowCount() == 0) return;
        for (const auto& [p, carica] : seguonoRevisione)
            if (p == tcArticoli->currentWidget()) eseguiProtetto(carica);
    });
    registraPaginaArticolo(pagina("Immagini Articolo"), Caricamento::OgniVolta, [this] {
        frameImmagini->Carica(Inserimento() ? QString() : codiceArticolo());
    });
    // The image grid takes a label of the list as the label grid does, into the same links.
    frameImmagini->gridImmagini->impostaGestoreRilascio([this, etichette](const PayloadRegistro& p, int) {
        // The labels page may not have been opened for this article and revision, so its frame is
        // loaded before it takes the drop. The check must use the same -1 substitute as the
        // loader.
        if (!frameEtichette->Caricato(codiceArticolo(), revisioneProduzione(-1).toInt())) etichette();
        return frameEtichette->rilascioEtichetta(p);
    });
    // The attributes' loader reads the preforming rows after the attributes.
    for (PaginaArticolo& p : pagineArticolo_) {
        if (p.pagina != pagina("Attributi E Preformatura")) continue;
        // The previous loader is copied into the new one before being replaced, so the wrapper
        // calls the old function and not itself. The attributes page must already be registered,
        // or the loop finds nothing to wrap.
        p.carica = [this, attributi = p.carica] {
            if (attributi) attributi();
            framePreformatura->Carica(Inserimento() ? QString() : codiceArticolo());
        };
    }
}

void TFormArticoli::chiudiPagineProduzione() {
    frameProgrammi->Chiudi();
    frameAttrezzature->Chiudi();
    frameEtichette->Chiudi();
    framePreformatura->Chiudi();
}

void TFormArticoli::StampaSchedeLavorazione() {
    if (articolo_.rowCount() == 0) return;
    // Reloads the programs for the current revision whichever page is in front. Loading and
    // preparation come before the three getters below are read for the report.
    frameProgrammi->Carica(codiceArticolo(), revisioneProduzione(0));
    frameProgrammi->PreparaSchedaLavorazione();
    produzioneArticolo::stampaSchedaLavorazione(this, *report_, articolo_, frameProgrammi->Attivita(),
                                                frameProgrammi->AttrezzatureFase(),
                                                frameProgrammi->ProgrammiDistinta());
}
