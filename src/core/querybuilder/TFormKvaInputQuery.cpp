/*
 * Asks for a name and a class code in a modal dialog and returns both, or nothing when the user
 * cancels. Chiedi drives the path: it reads the class list, offers the request to risposte(), and
 * builds the window only when no answer comes from there. The window must go through Imposta
 * before it is run, and Valori reads the fields afterwards. Both routes hold the class code to the
 * same limit, the window while the text changes and the ready answer when it is unpacked.
 */
#include "core/querybuilder/TFormKvaInputQuery.h"
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/querybuilder/Interrogazioni.h"
#include "db/Errors.h"
#include <QComboBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantMap>

namespace {

// Names run long ("Fatturato per agente e mese, solo clienti esteri"): the
// field shows about sixty characters before it scrolls.
constexpr int CaratteriNomeVisibili = 60;

// Takes the wider of the average character and the digit 0, so a run of digits fits too. With 8
// pixels a character, 60 characters and 12 extra give 60 * 8 + 12 = 492.
int larghezzaInputQuery(const QWidget* w, int caratteri, int extra) {
    const QFontMetrics fm(w->font());
    return caratteri * std::max(fm.averageCharWidth(), fm.horizontalAdvance(u'0')) + extra;
}

// The pointer form of dynamic_cast yields null for other exception types, which then fall back to
// what() read as UTF-8.
QString testoErroreInputQuery(const std::exception& e) {
    if (const auto* k = dynamic_cast<const EKvaError*>(&e)) return k->messaggio();
    return QString::fromUtf8(e.what());
}

// The class list is a help for typing: when it cannot be read the user is
// told, and the dialog still opens with an empty list.
QStringList classiInputQuery(Connection& db) {
    try {
        return interrogazioni::classi(db);
    } catch (const std::exception& e) {
        KvaMessageDialog::MessaggioDlg(inputQuery::ErroreClassi + testoErroreInputQuery(e),
                                       KvaMessageDialog::TipoErrore, KvaMessageDialog::Ok);
        return {};
    }
}

}  // namespace

// Keeps the leading characters; a shorter or empty code comes back unchanged.
QString inputQuery::classeEntroLimite(const QString& classe) { return classe.left(LunghezzaMassimaClasse); }

TFormKvaInputQuery::TFormKvaInputQuery(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("FormKvaInputQuery"));

    etichettaPrompt = new QLabel(this);
    etichettaPrompt->setObjectName(QStringLiteral("lblPrompt"));
    editNome = new QLineEdit(this);
    editNome->setObjectName(QStringLiteral("EditNome"));
    editNome->setMinimumWidth(larghezzaInputQuery(editNome, CaratteriNomeVisibili, 12));
    etichettaPrompt->setBuddy(editNome);

    auto* etichettaClasse = new QLabel(QStringLiteral("Scegli o Scrivi Classe"), this);
    etichettaClasse->setObjectName(QStringLiteral("lblClasse"));
    comboClassi = new QComboBox(this);
    comboClassi->setObjectName(QStringLiteral("cbCodiciClassi"));
    comboClassi->setEditable(true);
    // A typed code stays a typed code: Enter must not add it to the list.
    comboClassi->setInsertPolicy(QComboBox::NoInsert);
    comboClassi->setMinimumWidth(larghezzaInputQuery(comboClassi, inputQuery::LunghezzaMassimaClasse + 2, 40));
    etichettaClasse->setBuddy(comboClassi);
    // This signal fires for text set by code as well as typed text, so Imposta and CancellaClasse
    // pass through the length check too.
    connect(comboClassi, &QComboBox::editTextChanged, this, &TFormKvaInputQuery::classeCambiata);

    btnCancellaClasse = new QPushButton(QStringLiteral("Cancella"), this);
    btnCancellaClasse->setObjectName(QStringLiteral("Button1"));
    // Buttons in a dialog are auto-default unless told otherwise; turning it off keeps Enter on
    // Conferma even when this button has the focus.
    btnCancellaClasse->setAutoDefault(false);
    connect(btnCancellaClasse, &QPushButton::clicked, this, &TFormKvaInputQuery::CancellaClasse);

    btnConferma = new QPushButton(QStringLiteral("Conferma"), this);
    btnConferma->setObjectName(QStringLiteral("Button2"));
    btnConferma->setDefault(true);
    connect(btnConferma, &QPushButton::clicked, this, &QDialog::accept);
    btnAnnulla = new QPushButton(QStringLiteral("Annulla"), this);
    btnAnnulla->setObjectName(QStringLiteral("Button3"));
    btnAnnulla->setAutoDefault(false);
    connect(btnAnnulla, &QPushButton::clicked, this, &QDialog::reject);

    auto* rigaClasse = new QHBoxLayout;
    rigaClasse->addWidget(comboClassi);
    rigaClasse->addWidget(btnCancellaClasse);
    rigaClasse->addStretch();

    auto* pulsanti = new QHBoxLayout;
    pulsanti->addStretch();
    pulsanti->addWidget(btnConferma);
    pulsanti->addWidget(btnAnnulla);

    auto* colonna = new QVBoxLayout(this);
    colonna->addWidget(etichettaPrompt);
    colonna->addWidget(editNome);
    colonna->addSpacing(6);
    colonna->addWidget(etichettaClasse);
    colonna->addLayout(rigaClasse);
    colonna->addStretch();
    colonna->addLayout(pulsanti);
    colonna->setSizeConstraint(QLayout::SetMinimumSize);
}

void TFormKvaInputQuery::Imposta(const QString& titolo, const QString& prompt, const QString& nome,
                                 const QString& classe, const QStringList& classi) {
    setWindowTitle(titolo);
    etichettaPrompt->setText(prompt);
    editNome->setText(nome);
    {
        // Filling the list would put its first code in the text.
        const QSignalBlocker blocco(comboClassi);
        comboClassi->clear();
        comboClassi->addItems(classi);
        // Adding items to an empty combo selects the first one; index -1 undoes that. The blocker
        // keeps classeCambiata from seeing these passing texts.
        comboClassi->setCurrentIndex(-1);
    }
    // Set after the blocker is gone, so a class beyond the limit is reported and cut here, before
    // the window is shown.
    comboClassi->setEditText(classe);
    editNome->setFocus();
    editNome->selectAll();
}

// Both texts are returned as they stand, untrimmed and possibly empty.
NomeEClasse TFormKvaInputQuery::Valori() const { return {editNome->text(), comboClassi->currentText()}; }

void TFormKvaInputQuery::CancellaClasse() {
    comboClassi->setCurrentIndex(-1);
    comboClassi->setEditText(QString());
}

// Setting the cut text emits the signal again and re-enters this method; the text now fits, so the
// first test returns and the message appears once. Were the limit 10, a pasted 12-character code
// would lose its last 2.
void TFormKvaInputQuery::classeCambiata(const QString& testo) {
    if (testo.size() <= inputQuery::LunghezzaMassimaClasse) return;
    KvaMessageDialog::MessaggioDlg(inputQuery::MessaggioClasseTroppoLunga, KvaMessageDialog::TipoAttenzione,
                                   KvaMessageDialog::Ok);
    comboClassi->setEditText(inputQuery::classeEntroLimite(testo));
}

// An empty optional means cancelled, which differs from a confirmed pair of empty strings.
std::optional<NomeEClasse> TFormKvaInputQuery::Chiedi(QWidget* owner, const QString& titolo, const QString& prompt,
                                                      Connection& db, const QString& classe, const QString& nome) {
    const QStringList classi = classiInputQuery(db);

    RichiestaDialogo r;
    r.genere = QStringLiteral("input_query");
    r.titolo = titolo;
    r.testo = prompt;
    r.valori = {{QStringLiteral("nome"), nome}, {QStringLiteral("classe"), classe}, {QStringLiteral("classi"), classi}};
    // Three outcomes: no answer falls through to the window, a null answer counts as cancelled,
    // and anything else is read as a map, where a missing key gives an empty string.
    if (const auto risposta = risposte().rispondi(r, QVariant())) {
        if (risposta->isNull()) return std::nullopt;
        const QVariantMap valori = risposta->toMap();
        // The dialog never hands back a longer code than the column takes.
        return NomeEClasse{valori.value(QStringLiteral("nome")).toString(),
                           inputQuery::classeEntroLimite(valori.value(QStringLiteral("classe")).toString())};
    }

    TFormKvaInputQuery finestra(owner);
    finestra.Imposta(titolo, prompt, nome, classe, classi);
    if (finestra.exec() != QDialog::Accepted) return std::nullopt;
    return finestra.Valori();
}
