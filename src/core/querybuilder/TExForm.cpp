/*
 * Builds a window that asks for the parameters of a stored query, one row per parameter, and hands
 * the entered values back to whoever runs it. The constructor creates each control, gives it its
 * default and then any preset, in the order of the statement's parameters. Lookup lists and
 * defaults are SQL themselves and receive the values entered so far through perPosizione, so an
 * earlier parameter can steer a later one while the form is being built. Afterwards a dependent
 * list is run again when its combo gains focus. The owned execution object supplies the
 * definition, the parameter order and the database access throughout.
 */
#include "core/querybuilder/TExForm.h"
#include "core/KvaEditData.h"
#include "core/querybuilder/Interrogazioni.h"
#include "db/Connection.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

using interrogazioni::DefinizioneParametro;
using interrogazioni::TipoLookup;
using interrogazioni::TipoParametro;
using interrogazioni::ValoreParametro;

namespace parametriform {

// The fixed 160 leaves room below the 30-pixel rows for the spooler row and the buttons. Three
// parameters give 250: the last row starts at 90, the spooler row at 150 and the buttons at 200.
int altezza(int numeroParametri) { return 30 * numeroParametri + 160; }

// Centres a button on the given fifth of the form's width: a button 90 wide starts 45 pixels left
// of that point.
int sinistraPulsante(int quinto, int larghezza) { return Larghezza * quinto / 5 - larghezza / 2; }

bool comeBooleano(const QVariant& valore) {
    if (valore.typeId() == QMetaType::Bool) return valore.toBool();
    return interrogazioni::booleanoTollerante(valore.toString());
}

// Joins the list fields found in the rows, so values 7 and Roma read "7 - Roma". Names missing
// from the result are skipped; if none is present the key stands in, and without a key column the
// text is empty.
QString testoVoceLookup(const RowSet& righe, int riga, const QStringList& campiLista, const QString& campoChiave) {
    QStringList parti;
    for (const QString& campo : campiLista)
        if (!campo.trimmed().isEmpty() && righe.indexOf(campo.trimmed()) >= 0)
            parti << righe.at(riga, campo.trimmed()).asString();
    if (parti.isEmpty() && righe.indexOf(campoChiave) >= 0) parti << righe.at(riga, campoChiave).asString();
    return parti.join(QStringLiteral(" - "));
}

// Takes the first name of a semicolon-separated list: "id;anno" gives "id", and an empty list
// gives an empty name.
QString campoChiave(const QString& keyFields) { return keyFields.split(';').value(0).trimmed(); }

}  // namespace parametriform

namespace exform_interno {

constexpr int SinistraEtichetta = 20;
constexpr int SinistraControllo = 250;
constexpr int LarghezzaControllo = 250;
constexpr int LarghezzaPulsante = 90;
const char* const ProprietaSql = "kva_sql_lista";

bool eLookup(const DefinizioneParametro& d) { return d.lookup.tipo != TipoLookup::Nessuno; }

QString formatoDataOra() { return QStringLiteral("dd/MM/yyyy HH:mm:ss"); }

}  // namespace exform_interno

namespace exi = exform_interno;

TExForm::TExForm(std::unique_ptr<interrogazioni::EsecuzioneInterrogazione> esecuzione, bool conReport,
                 const QList<formdebug::ValorePreimpostato>& preimpostati, const RowSet& spooler)
    : QWidget(nullptr, Qt::Window), esecuzione_(std::move(esecuzione)), conReport_(conReport) {
    setObjectName(QStringLiteral("ExForm"));
    // Closing the window also deletes it, so a pointer kept elsewhere must be dropped when
    // inChiusura arrives.
    setAttribute(Qt::WA_DeleteOnClose);
    const auto& definizione = esecuzione_->definizione();
    setWindowTitle(definizione.didascalia());
    const QStringList& parametri = esecuzione_->parametri();
    setFixedSize(parametriform::Larghezza, parametriform::altezza(int(parametri.size())));
    if (const QScreen* schermo = QGuiApplication::primaryScreen())
        move(schermo->availableGeometry().center() - rect().center());

    controlli_.reserve(size_t(parametri.size()));
    for (int i = 0; i < parametri.size(); ++i) {
        Controllo c{parametri[i], definizione.parametro(parametri[i]), nullptr};
        auto* etichetta = new QLabel(this);
        etichetta->setObjectName("lbl_" + c.nome);
        if (c.definizione.tipo != TipoParametro::Booleano) etichetta->setText(c.definizione.didascalia);
        etichetta->setGeometry(exi::SinistraEtichetta, 30 * (i + 1), exi::SinistraControllo - exi::SinistraEtichetta - 10, 21);
        // The control is created before it joins controlli_, so a lookup list run here gets the
        // values of earlier parameters and null for this one and those after it.
        c.widget = creaControllo(c.definizione, i);
        c.widget->setObjectName("ed_" + c.nome);
        // Stored before its default is worked out, because impostaDefault works on the stored
        // entry. The preset comes last, so it overrides the default.
        controlli_.push_back(c);
        impostaDefault(controlli_.back());
        for (const auto& v : preimpostati)
            if (v.nome == c.nome) applicaPreimpostato(controlli_.back(), v);
    }
    creaPulsanti(int(parametri.size()), spooler);
}

// Emitted while the members still exist, but the object is already being destroyed: a receiver may
// use the pointer during a direct call and must not keep it.
TExForm::~TExForm() { emit inChiusura(this); }

QWidget* TExForm::creaControllo(const DefinizioneParametro& d, int riga) {
    const int alto = 30 * (riga + 1);
    QWidget* w = nullptr;
    // A lookup takes precedence over the declared type: a date parameter with a lookup becomes a
    // combo, not a date editor.
    if (exi::eLookup(d)) {
        auto* combo = new QComboBox(this);
        combo->setProperty(exi::ProprietaSql, d.lookup.sqlLista);
        riempiLookup(combo, esecuzione_->listaLookup(d.lookup.sqlLista, perPosizione()), d.lookup);
        // Only a list with parameters of its own can change with the other controls, so the rest
        // are filled once and need no refresh on focus.
        if (!interrogazioni::parametriDi(d.lookup.sqlLista).isEmpty()) combo->installEventFilter(this);
        w = combo;
    } else if (d.tipo == TipoParametro::Data) {
        w = new KvaEditData(this);
    } else if (d.tipo == TipoParametro::DataOra) {
        // The date is asked of the database once and shared by the form's date and time controls,
        // which start at midnight of that day.
        if (!oggi_.isValid()) oggi_ = esecuzione_->db().oggi();
        auto* e = new QDateTimeEdit(QDateTime(oggi_, QTime(0, 0)), this);
        e->setDisplayFormat(exi::formatoDataOra());
        e->setCalendarPopup(true);
        w = e;
    } else if (d.tipo == TipoParametro::Booleano) {
        w = new QCheckBox(d.didascalia, this);
    } else {
        w = new QLineEdit(this);
    }
    // A date and time needs a little more room than a date.
    const int larghezza = d.tipo == TipoParametro::DataOra && !exi::eLookup(d) ? exi::LarghezzaControllo + 20 : exi::LarghezzaControllo;
    w->setGeometry(exi::SinistraControllo, alto, larghezza, 22);
    return w;
}

void TExForm::riempiLookup(QComboBox* combo, const RowSet& righe, const interrogazioni::ProprietaLookup& p) {
    const QString chiave = parametriform::campoChiave(p.campiChiave);
    // The chosen key must be read before clear() drops it; it is looked up again once the new rows
    // are in.
    const QVariant scelta = combo->currentData();
    combo->clear();
    for (int r = 0; r < righe.rowCount(); ++r)
        combo->addItem(parametriform::testoVoceLookup(righe, r, p.campiLista, chiave),
                       righe.indexOf(chiave) >= 0 ? righe.value(r, chiave) : QVariant());
    // Adding to an empty combo selects its first item, so the index is set explicitly. A key that
    // is no longer in the list, or no earlier choice, leaves nothing selected.
    combo->setCurrentIndex(scelta.isValid() ? combo->findData(scelta) : -1);
}

// Runs the default's SQL with the current values of the controls built so far and converts the
// result to what the control holds. A blank statement leaves the control in its initial state.
void TExForm::impostaDefault(Controllo& c) {
    if (c.definizione.sqlDefault.trimmed().isEmpty()) return;
    const QVariant v = esecuzione_->valoreDefault(c.definizione.sqlDefault, perPosizione());
    if (auto* data = qobject_cast<KvaEditData*>(c.widget))
        data->impostaData(v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate());
    else if (auto* dataOra = qobject_cast<QDateTimeEdit*>(c.widget))
        dataOra->setDateTime(v.toDateTime());
    else if (auto* casella = qobject_cast<QCheckBox*>(c.widget))
        casella->setChecked(parametriform::comeBooleano(v));
    else if (auto* combo = qobject_cast<QComboBox*>(c.widget))
        combo->setCurrentIndex(combo->findData(v.toString(), Qt::UserRole, Qt::MatchExactly));
    else if (auto* testo = qobject_cast<QLineEdit*>(c.widget))
        testo->setText(v.toString());
}

void TExForm::applicaPreimpostato(Controllo& c, const formdebug::ValorePreimpostato& v) {
    // Only a text can be locked: a date or a choice stays editable.
    if (auto* combo = qobject_cast<QComboBox*>(c.widget)) {
        // An empty preset keeps the default of a combo or a date, whereas a text field further
        // down is overwritten even with an empty value.
        if (v.valore.isEmpty()) return;
        // Keys are compared as text because the preset is text: an integer key 7 matches "7".
        // Without a match the current choice stays.
        for (int i = 0; i < combo->count(); ++i)
            if (combo->itemData(i).toString() == v.valore) combo->setCurrentIndex(i);
    } else if (auto* data = qobject_cast<KvaEditData*>(c.widget)) {
        QDate d;
        if (!v.valore.isEmpty() && KvaEditData::leggi(v.valore, d)) data->impostaData(d);
    } else if (auto* dataOra = qobject_cast<QDateTimeEdit*>(c.widget)) {
        // The text must follow the full display format: "05/03/2024 08:30:00" is taken, while
        // "05/03/2024" alone does not parse and leaves the default.
        const QDateTime t = QDateTime::fromString(v.valore, exi::formatoDataOra());
        if (!v.valore.isEmpty() && t.isValid()) dataOra->setDateTime(t);
    } else if (auto* testo = qobject_cast<QLineEdit*>(c.widget)) {
        testo->setText(v.valore);
        if (v.solaLettura) testo->setReadOnly(true);
    }
}

void TExForm::creaPulsanti(int numeroParametri, const RowSet& spooler) {
    // Must stay in step with altezza, which reserves the space for this row and for the spooler
    // row 50 pixels above it.
    const int alto = parametriform::altezza(numeroParametri) - 50;
    auto pulsante = [&](const QString& testo, const QString& nome, int quinto) {
        auto* p = new QPushButton(testo, this);
        p->setObjectName(nome);
        p->setGeometry(parametriform::sinistraPulsante(quinto, exi::LarghezzaPulsante), alto, exi::LarghezzaPulsante, 25);
        return p;
    };
    btnStampa = pulsante(QStringLiteral("Stampa"), QStringLiteral("btnStampa"), 1);
    btnEsportaXls = pulsante(QStringLiteral("Esporta XLS"), QStringLiteral("btnEsportaXLS"), 2);
    // Created only for an editable definition; otherwise the third place stays empty and the
    // pointer is tested before connecting.
    if (esecuzione_->definizione().modificabile())
        btnEditaDati = pulsante(QStringLiteral("Edita Dati"), QStringLiteral("btnEditaDati"), 3);
    btnChiudi = pulsante(QStringLiteral("Chiudi"), QStringLiteral("btnChiudi"), 4);
    connect(btnStampa, &QPushButton::clicked, this, &TExForm::stampa);
    connect(btnEsportaXls, &QPushButton::clicked, this, &TExForm::esportaXls);
    if (btnEditaDati) connect(btnEditaDati, &QPushButton::clicked, this, &TExForm::editaDati);
    connect(btnChiudi, &QPushButton::clicked, this, &QWidget::close);

    // With no spoolers neither control is created, which is why stampaSuSpooler and spoolerScelto
    // test their pointers first.
    if (spooler.isEmpty()) return;
    cbStampaSuSpooler = new QCheckBox(QStringLiteral("Stampa su Spooler"), this);
    cbStampaSuSpooler->setObjectName(QStringLiteral("cbStampaSuSpooler"));
    cbStampaSuSpooler->setGeometry(btnStampa->x(), alto - 50, 120, 22);
    lkuSpooler = new QComboBox(this);
    lkuSpooler->setObjectName(QStringLiteral("lkuSpooler"));
    for (int r = 0; r < spooler.rowCount(); ++r)
        lkuSpooler->addItem(spooler.at(r, "id_spooler").asString() + "=" + spooler.at(r, "driver_stampa").asString() +
                                "=" + spooler.at(r, "descrizione_spooler").asString(),
                            spooler.at(r, "id_spooler").asInteger());
    // No spooler is preselected, so spoolerScelto gives nullopt until the user picks one.
    lkuSpooler->setCurrentIndex(-1);
    lkuSpooler->setGeometry(btnStampa->x() + 130, alto - 50, 300, 22);
    lkuSpooler->setVisible(false);
    // Unticking the box hides the combo but keeps its choice, so a caller must ask stampaSuSpooler
    // before relying on spoolerScelto.
    connect(cbStampaSuSpooler, &QCheckBox::toggled, lkuSpooler, &QWidget::setVisible);
}

// A combo gives its key as text whatever type the column had, so 7 becomes "7", and null when
// nothing is chosen. An empty text field gives an empty string, not null.
QVariant TExForm::valoreControllo(const Controllo& c) const {
    if (auto* combo = qobject_cast<QComboBox*>(c.widget))
        return combo->currentIndex() < 0 ? QVariant() : QVariant(combo->currentData().toString());
    if (auto* data = qobject_cast<KvaEditData*>(c.widget)) return data->data();
    if (auto* dataOra = qobject_cast<QDateTimeEdit*>(c.widget)) return dataOra->dateTime();
    if (auto* casella = qobject_cast<QCheckBox*>(c.widget)) return casella->isChecked();
    if (auto* testo = qobject_cast<QLineEdit*>(c.widget)) return testo->text();
    return {};
}

// Pairs each typed value with its text form: dates as their editor shows them, a check box as
// "True" or "False", and the rest as the value converted to text.
QList<ValoreParametro> TExForm::valori() const {
    QList<ValoreParametro> risultato;
    for (const Controllo& c : controlli_) {
        ValoreParametro v{c.nome, valoreControllo(c), {}};
        if (auto* data = qobject_cast<KvaEditData*>(c.widget)) v.testo = data->testo();
        else if (auto* dataOra = qobject_cast<QDateTimeEdit*>(c.widget)) v.testo = dataOra->text();
        else if (qobject_cast<QCheckBox*>(c.widget)) v.testo = v.valore.toBool() ? "True" : "False";
        else v.testo = v.valore.toString();
        risultato << v;
    }
    return risultato;
}

// Returns one entry per statement parameter, in statement order, so positions hold even while the
// form is half built. Check boxes and controls not yet stored give null: while the second of three
// text parameters is being created, the list is the first value, null, null.
QVariantList TExForm::perPosizione() const {
    QVariantList valori;
    for (const QString& nome : esecuzione_->parametri()) {
        QVariant v;
        for (const Controllo& c : controlli_)
            if (c.nome == nome && !qobject_cast<QCheckBox*>(c.widget)) v = valoreControllo(c);
        valori << v;
    }
    return valori;
}

// Runs the list again with the present values; riempiLookup keeps the choice if its key is still
// there. A name that belongs to no combo does nothing.
void TExForm::AggiornaListaLookup(const QString& nomeParametro) {
    for (Controllo& c : controlli_) {
        auto* combo = qobject_cast<QComboBox*>(c.widget);
        if (c.nome != nomeParametro || !combo) continue;
        riempiLookup(combo, esecuzione_->listaLookup(c.definizione.lookup.sqlLista, perPosizione()),
                     c.definizione.lookup);
    }
}

// Refreshing on entry means the list reflects what the other controls hold at that moment. The
// parameter name is recovered from the object name set in the constructor, "ed_cliente" giving
// "cliente", so that prefix must not change on one side only. The event is passed on, so the combo
// still receives its focus.
bool TExForm::eventFilter(QObject* oggetto, QEvent* evento) {
    if (evento->type() == QEvent::FocusIn && oggetto->objectName().startsWith("ed_"))
        AggiornaListaLookup(oggetto->objectName().mid(3));
    return QWidget::eventFilter(oggetto, evento);
}

bool TExForm::stampaSuSpooler() const { return cbStampaSuSpooler && cbStampaSuSpooler->isChecked(); }

// Gives the id stored as item data, not the combo's position; nullopt covers both a form without
// spoolers and no choice made.
std::optional<int> TExForm::spoolerScelto() const {
    if (!lkuSpooler || lkuSpooler->currentIndex() < 0) return std::nullopt;
    return lkuSpooler->currentData().toInt();
}
