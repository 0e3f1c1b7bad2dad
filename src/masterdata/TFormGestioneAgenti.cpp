#include "masterdata/TFormGestioneAgenti.h"
#include "core/ControlliEdit.h"
#include "core/KvaMessageDialog.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "db/Errors.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/MimeRegistro.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include <QComboBox>
#include <QDockWidget>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

Connection& db() {
    if (!MDPrincipale) throw EKvaError("Modulo dati non disponibile");
    return MDPrincipale->DB2;
}

// The commercial category of an area: chosen from categorie_commerciali,
// shown by its description, stored by its code.
class DelegatoCategoria : public QStyledItemDelegate {
public:
    DelegatoCategoria(const RowSet* categorie, QObject* parent) : QStyledItemDelegate(parent), categorie_(categorie) {}

    QString displayText(const QVariant& valore, const QLocale& locale) const override {
        const QString codice = Campo(valore).asString();
        for (int i = 0; i < categorie_->rowCount(); ++i)
            if (categorie_->at(i, "codice_categoria_commerciale").asString() == codice)
                return categorie_->at(i, "descrizione").asString();
        return QStyledItemDelegate::displayText(valore, locale);
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* c = new QComboBox(parent);
        c->addItem(QString(), QVariant());
        for (int i = 0; i < categorie_->rowCount(); ++i)
            c->addItem(categorie_->at(i, "descrizione").asString(), categorie_->value(i, "codice_categoria_commerciale"));
        return c;
    }
    void setEditorData(QWidget* editor, const QModelIndex& indice) const override {
        auto* c = static_cast<QComboBox*>(editor);
        const QString codice = Campo(indice.data(Qt::EditRole)).asString();
        c->setCurrentIndex(std::max(0, c->findData(codice)));
    }
    void setModelData(QWidget* editor, QAbstractItemModel* modello, const QModelIndex& indice) const override {
        auto* c = static_cast<QComboBox*>(editor);
        modello->setData(indice, c->currentData(), Qt::EditRole);
    }

private:
    const RowSet* categorie_;
};

ColonnaGriglia colonna(const QString& campo, const QString& didascalia, bool modificabile, int larghezza = -1) {
    ColonnaGriglia c;
    c.campo = campo;
    c.didascalia = didascalia;
    c.modificabile = modificabile;
    c.larghezza = larghezza;
    return c;
}

}  // namespace

TFormGestioneAgenti::TFormGestioneAgenti(QWidget* owner) : TFormGestione(owner) {
    setObjectName("TFormGestioneAgenti");
    setWindowTitle("Agenti");
    creaComponenti();
    impostaRegistri();

    categorie_ = db().query("SELECT * FROM categorie_commerciali ORDER BY descrizione");
    agenti::carica(db(), dati_, QString());
    gridClienti->impostaRowSet(&dati_.clienti);
    gridAree->impostaRowSet(&dati_.aree);
    gridProvvigioni->impostaRowSet(&dati_.provvigioni);
    gridProvvigioni->modello()->impostaNuovaRiga(
        [this](RowSet& rs, int riga) { rs.setValue(riga, "codice_agente", dati_.codice()); });
    for (KvaGriglia* g : {gridClienti, gridAree, gridProvvigioni})
        connect(g->modello(), &KvaRowSetModel::datiModificati, this, [this] {
            if (!mostrando_) ImpostaDatiModificati();
        });
    Salvataggio() = agenti::salvataggio(dati_);
    mostraDati();
    SetStato(fgIniziale);
}

QLineEdit* TFormGestioneAgenti::editCampo(const char* nome, const QString& campo) {
    auto* e = new QLineEdit(this);
    e->setObjectName(nome);
    if (!campo.isEmpty()) {
        campi_.insert(e, campo);
        connect(e, &QLineEdit::textEdited, this, [this, e] { campoModificato(e); });
    }
    return e;
}

void TFormGestioneAgenti::creaComponenti() {
    auto* layout = new QVBoxLayout(AreaGestione());

    auto* anagrafica = new QGroupBox("Anagrafica", AreaGestione());
    anagrafica->setObjectName("gbAnagrafica");
    auto* g = new QGridLayout(anagrafica);
    editCodiceAgente = editCampo("editCodiceAgente", {});
    editCodiceAgente->setReadOnly(true);
    editNomeAgente = editCampo("editNomeAgente", "nome_agente");
    editNomeAgente->setMaxLength(50);
    editCognomeAgente = editCampo("editCognomeAgente", "cognome_agente");
    editCognomeAgente->setMaxLength(50);
    editIndirizzo = editCampo("editIndirizzo", "indirizzo");
    editIndirizzo->setMaxLength(50);
    editEmail = editCampo("editEmail", "email");
    editEmail->setMaxLength(57);
    editCodiceFiscale = editCampo("editCodiceFiscale", "codice_fiscale_agente");
    editCodiceFiscale->setInputMask(">aaaaaa99a99a999a;_");
    editPartitaIva = editCampo("editPartitaIva", "partita_iva_agente");
    editPartitaIva->setInputMask("99999999999;_");
    editNomeUtente = editCampo("editNomeUtente", "nome_utente_agente");
    editPassword = editCampo("editPassword", "password_agente");
    editPassword->setEchoMode(QLineEdit::Password);
    editRipetiPassword = editCampo("editRipetiPassword", {});
    editRipetiPassword->setEchoMode(QLineEdit::Password);
    labelStatoPassword = new QLabel("-", anagrafica);
    labelStatoPassword->setObjectName("labelStatoPassword");

    const std::pair<const char*, QWidget*> righe[] = {
        {"Id Agente", editCodiceAgente}, {"Nome", editNomeAgente},         {"Cognome", editCognomeAgente},
        {"Indirizzo", editIndirizzo},    {"Email", editEmail},             {"Codice Fiscale", editCodiceFiscale},
        {"Partita IVA", editPartitaIva}, {"Nome Utente", editNomeUtente}, {"Password", editPassword},
        {"Ripeti Password", editRipetiPassword},
    };
    int r = 0;
    for (const auto& [etichetta, w] : righe) {
        g->addWidget(new QLabel(QString::fromUtf8(etichetta), anagrafica), r / 2, (r % 2) * 2);
        g->addWidget(w, r / 2, (r % 2) * 2 + 1);
        ++r;
    }
    g->addWidget(labelStatoPassword, r / 2, 1);
    layout->addWidget(anagrafica);

    connect(editEmail, &QLineEdit::editingFinished, this, [this] { editEmailValidate(); });
    connect(editPassword, &QLineEdit::textEdited, this, [this] { controllaPassword(); });
    connect(editRipetiPassword, &QLineEdit::textEdited, this, [this] { editRipetiPasswordPropertiesChange(); });

    pcDettagli = new QTabWidget(AreaGestione());
    pcDettagli->setObjectName("pcDettagli");
    auto pagina = [&](const QString& titolo, const char* griglia, const char* barra, KvaGriglia*& g,
                      TFrameNavBarGriglia*& nb) {
        auto* p = new QWidget(pcDettagli);
        auto* l = new QHBoxLayout(p);
        l->setContentsMargins(0, 0, 0, 0);
        g = new KvaGriglia(p, griglia);
        nb = new TFrameNavBarGriglia(p);
        nb->setObjectName(barra);
        nb->ImpostaGriglia(g);
        l->addWidget(g, 1);
        l->addWidget(nb);
        pcDettagli->addTab(p, titolo);
    };
    pagina("Clienti", "gridClienti", "navBarClienti", gridClienti, navBarClienti);
    pagina("Aree Geografiche", "gridAree", "navBarAree", gridAree, navBarAree);
    pagina("Provvigioni", "gridProvvigioni", "navBarProvvigioni", gridProvvigioni, navBarProvvigioni);
    navBarClienti->nbiAggiungi->setVisible(false);
    navBarAree->nbiAggiungi->setVisible(false);
    layout->addWidget(pcDettagli, 1);

    gridClienti->modello()->impostaColonne({colonna("codice_soggetto", "Codice Cliente", false, 100),
                                            colonna("nome_soggetto", "Nome Cliente", false, 250)});
    gridAree->modello()->impostaColonne({colonna("codice_istat_comune", "Codice Istat Comune", false, 100),
                                         colonna("comune", "Comune", false, 150),
                                         colonna("provincia", "Provincia", false, 80),
                                         colonna("regione", "Regione", false, 120),
                                         colonna("codice_categoria_commerciale", "Categoria Commerciale", true, 180)});
    gridAree->vista()->setItemDelegateForColumn(4, new DelegatoCategoria(&categorie_, gridAree));
    gridProvvigioni->modello()->impostaColonne({colonna("fino_a_sconto", "Sconto [%] (fino alla percentuale)", true, 200),
                                                colonna("provvigione", "Provvigione [%]", true, 150)});
    gridClienti->impostaGestoreRilascio([this](const PayloadRegistro& p, int) { return gridClientiDragDrop(p); });
    gridAree->impostaGestoreRilascio([this](const PayloadRegistro& p, int) { return gridAreeDragDrop(p); });

    auto dock = [&](const QString& titolo, const char* nome, const char* nomeFrame, Qt::DockWidgetArea dove,
                    TFrameRegistroSpalla*& frame) {
        auto* d = new QDockWidget(titolo, this);
        d->setObjectName(nome);
        d->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
        frame = new TFrameRegistroSpalla(d, nomeFrame);
        d->setWidget(frame);
        addDockWidget(dove, d);
        return d;
    };
    dockRegistroAgenti = dock("Registro Agenti", "dockRegistroAgenti", "frameRegistroAgenti", Qt::LeftDockWidgetArea,
                              frameRegistroAgenti);
    dockRegistroClienti = dock("Registro Clienti", "dockRegistroClienti", "frameRegistroClienti",
                               Qt::RightDockWidgetArea, frameRegistroClienti);
    dockRegistroAreeGeografiche = dock("Registro Aree Geografiche", "dockRegistroAreeGeografiche",
                                       "frameRegistroAreeGeografiche", Qt::RightDockWidgetArea,
                                       frameRegistroAreeGeografiche);
    tabifyDockWidget(dockRegistroClienti, dockRegistroAreeGeografiche);
    dockRegistroClienti->raise();
}

void TFormGestioneAgenti::impostaRegistri() {
    TFrameRegistroSpalla* r = frameRegistroAgenti;
    r->Inizializza(true);
    r->ImpostaCampi("codice_agente,nome_agente,cognome_agente");
    r->ImpostaTabella("agenti");
    r->AggiungiColonna("codice_agente", "Codice Agente", true, true, 100);
    r->AggiungiColonna("nome_agente", "Nome Agente", false, true, 200);
    r->AggiungiColonna("cognome_agente", "Cognome Agente", false, true, 200);
    r->AggiungiFiltro("nome_agente,cognome_agente", "Nome o Cognome Agente");
    r->ImpostaOrdinamento("cognome_agente");
    AssociatedRegistroPrincipale = r;
    r->Apri();

    r = frameRegistroClienti;
    r->Inizializza(false);
    r->ImpostaCampi("codice_soggetto,nome_soggetto,cliente");
    r->ImpostaTabella("clienti_fornitori");
    r->ImpostaCondizioneFissa("cliente = True");
    r->ImpostaOrdinamento("nome_soggetto,codice_soggetto ASC");
    r->AggiungiColonna("codice_soggetto", "Codice", true, true, 100);
    r->AggiungiColonna("nome_soggetto", "Nome Fornitore", false, true, 200);
    r->AggiungiColonna("cliente", "Cliente", false, false, 50);
    r->AggiungiFiltro("codice_soggetto,nome_soggetto", "Codice o Nome Cliente");
    r->AggiungiFiltro("codice_soggetto", "Codice Cliente");
    r->AggiungiFiltro("nome_soggetto", "Nome Cliente");
    r->Apri();

    r = frameRegistroAreeGeografiche;
    r->Inizializza(false);
    r->ImpostaCampi("codice_istat_comune,comune ,provincia,regione");
    r->ImpostaTabella("aree_geografiche");
    r->ImpostaOrdinamento("regione");
    r->AggiungiColonna("codice_istat_comune", "Codice Istat Comune", true, true, 100);
    r->AggiungiColonna("comune", "Comune", false, true, 200);
    r->AggiungiColonna("provincia", "Provincia", false, true, 200);
    r->AggiungiColonna("regione", "Regione", false, true, 200);
    r->AggiungiFiltro("provincia", "Provincia");
    r->AggiungiFiltro("regione", "Regione");
    r->AggiungiFiltro("comune", "Comune");
    r->Apri();
}

// ---- showing and editing ------------------------------------------------------------

void TFormGestioneAgenti::mostraDati() {
    mostrando_ = true;
    const bool haRiga = dati_.agente.rowCount() > 0;
    editCodiceAgente->setText(dati_.codice());
    for (auto it = campi_.cbegin(); it != campi_.cend(); ++it)
        it.key()->setText(haRiga ? dati_.agente.at(0, it.value()).asString() : QString());
    editRipetiPassword->setText(editPassword->text());
    labelStatoPassword->setText("-");
    labelStatoPassword->setStyleSheet(QString());
    dati_.passwordErrata = false;
    for (KvaGriglia* g : {gridClienti, gridAree, gridProvvigioni}) g->modello()->aggiorna();
    mostrando_ = false;
}

void TFormGestioneAgenti::campoModificato(QLineEdit* edit) {
    if (mostrando_ || dati_.agente.rowCount() == 0) return;
    const QString testo = edit->text();
    dati_.agente.setValue(0, campi_.value(edit), testo.isEmpty() ? QVariant() : QVariant(testo));
    ImpostaDatiModificati();
}

void TFormGestioneAgenti::editEmailValidate() {
    const QString pulito = agenti::senzaMailto(editEmail->text());
    if (pulito == editEmail->text()) return;
    editEmail->setText(pulito);
    campoModificato(editEmail);
}

void TFormGestioneAgenti::editRipetiPasswordPropertiesChange() { controllaPassword(); }

void TFormGestioneAgenti::controllaPassword() {
    // Checked from both boxes: a new password typed without its repetition is a mismatch too.
    dati_.passwordErrata = editRipetiPassword->text() != editPassword->text();
    labelStatoPassword->setText(dati_.passwordErrata ? "Password Errata" : "Password Ok");
    labelStatoPassword->setStyleSheet(dati_.passwordErrata ? "color: red;" : "color: green;");
}

// ---- drag and drop ---------------------------------------------------------------------

bool TFormGestioneAgenti::gridClientiDragDrop(const PayloadRegistro& payload) {
    if (payload.registro != frameRegistroClienti->objectName()) return false;
    bool aggiunti = false;
    for (int i = 0; i < payload.righe.size(); ++i) {
        if (agenti::aggiungiCliente(dati_, payload.valore(i, "codice_soggetto"), payload.valore(i, "nome_soggetto")))
            aggiunti = true;
        else
            KvaMessageDialog::MessaggioDlg("Cliente già inserito", KvaMessageDialog::TipoInformazione,
                                           KvaMessageDialog::Ok);
    }
    if (aggiunti) {
        gridClienti->modello()->aggiorna();
        ImpostaDatiModificati();
    }
    return true;
}

bool TFormGestioneAgenti::gridAreeDragDrop(const PayloadRegistro& payload) {
    if (payload.registro != frameRegistroAreeGeografiche->objectName()) return false;
    bool aggiunte = false;
    for (int i = 0; i < payload.righe.size(); ++i)
        aggiunte |= agenti::aggiungiArea(dati_, payload.valore(i, "codice_istat_comune"), payload.valore(i, "comune"),
                                         payload.valore(i, "provincia"), payload.valore(i, "regione"));
    if (aggiunte) {
        gridAree->modello()->aggiorna();
        ImpostaDatiModificati();
    }
    return true;
}

// ---- the form protocol ------------------------------------------------------------------

void TFormGestioneAgenti::ApriPerModifica(const ParametriGestione& Parametri) {
    if (!gestione::caricamentoAmmesso(Stato())) return;
    TFormGestione::ApriPerModifica(Parametri);
    agenti::carica(db(), dati_, Campo(Parametri.value(0)).asString());
    mostraDati();
    SetDatiModificati(false);
    setWindowTitle(agenti::didascalia(dati_));
    SetStato(fgIniziale);
}

bool TFormGestioneAgenti::actNuovoExecute() {
    if (!TFormGestione::actNuovoExecute()) return false;
    ApriPerInserimento({QString()});
    return true;
}

void TFormGestioneAgenti::ApriPerInserimento(const ParametriGestione& Parametri) {
    TFormGestione::ApriPerInserimento(Parametri);
    agenti::nuovo(db(), dati_);
    mostraDati();
    SetDatiModificati(false);
    setWindowTitle("Agenti");
    // A hidden window has nothing to show; the blink would show it.
    if (isVisible()) KvaDBUtils::LampeggiaControllo(editCodiceAgente);
    SetStato(fgAfterInsert);
}

void TFormGestioneAgenti::AnnullaModifiche() {
    const QString codice = dati_.codice();
    TFormGestione::AnnullaModifiche();
    SetDatiModificati(false);
    SetStato(fgIniziale);
    frameRegistroAgenti->RicaricaEPosiziona("codice_agente", codice);
    if (frameRegistroAgenti->GetQueryRegistro().isEmpty()) {
        agenti::carica(db(), dati_, QString());
        mostraDati();
        setWindowTitle("Agenti");
    }
}

bool TFormGestioneAgenti::actEliminaExecute() {
    if (!TFormGestione::actEliminaExecute()) return false;
    const QString codice = dati_.codice();
    try {
        agenti::elimina(db(), codice);
    } catch (const std::exception&) {
        // An agent still referenced elsewhere stays as it was, without a message.
    }
    frameRegistroAgenti->RicaricaEPosiziona("codice_agente", codice);
    if (frameRegistroAgenti->GetQueryRegistro().isEmpty()) {
        agenti::carica(db(), dati_, QString());
        mostraDati();
        setWindowTitle("Agenti");
    }
    return true;
}

void TFormGestioneAgenti::AggiornaDati() {
    TFormGestione::AggiornaDati();
    categorie_ = db().query("SELECT * FROM categorie_commerciali ORDER BY descrizione");
    gridAree->vista()->viewport()->update();
}
