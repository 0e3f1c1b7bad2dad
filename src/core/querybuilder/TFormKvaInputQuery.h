#pragma once
#include <QDialog>
#include <QString>
#include <QStringList>
#include <optional>

class Connection;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The name and class a stored query is saved under.
struct NomeEClasse {
    QString nome;
    QString classe;
};

namespace inputQuery {
// The class code column is varchar(10).
inline constexpr int LunghezzaMassimaClasse = 10;
inline const QString MessaggioClasseTroppoLunga = QStringLiteral("Massimo 10 caratteri");
inline const QString ErroreClassi = QStringLiteral("Error on get codice_classe_querybuilder: \r\n");

// The class code cut to the length the column takes.
QString classeEntroLimite(const QString& classe);
}  // namespace inputQuery

// The dialog that asks for a stored query's name and class code.
class TFormKvaInputQuery : public QDialog {
    Q_OBJECT
public:
    explicit TFormKvaInputQuery(QWidget* owner = nullptr);

    // Shows the dialog modally (dialog seam request "input_query": titolo,
    // testo = the prompt, valori "nome", "classe" and "classi" (the class
    // list); the answer is a QVariantMap with "nome" and "classe", or an
    // empty QVariant for "Annulla"). nullopt when not confirmed.
    static std::optional<NomeEClasse> Chiedi(QWidget* owner, const QString& titolo, const QString& prompt,
                                             Connection& db, const QString& classe, const QString& nome);

    // Caption, prompt, name and class as the dialog opens, with the class
    // list offered in the combo.
    void Imposta(const QString& titolo, const QString& prompt, const QString& nome, const QString& classe,
                 const QStringList& classi);
    // What the dialog holds now.
    NomeEClasse Valori() const;

    // "Cancella": the query is saved without a class.
    void CancellaClasse();

    QLabel* etichettaPrompt;       // objectName "lblPrompt"
    QLineEdit* editNome;           // "EditNome"
    QComboBox* comboClassi;        // "cbCodiciClassi"
    QPushButton* btnCancellaClasse;   // "Button1"
    QPushButton* btnConferma;         // "Button2"
    QPushButton* btnAnnulla;          // "Button3"

private:
    void classeCambiata(const QString& testo);
};
