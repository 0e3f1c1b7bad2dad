#include "core/controlli/CondizioneIn.h"
#include "db/Errors.h"
#include "db/Valori.h"

namespace listaCodici {

FrammentoSql CondizioneIn(const QString& campoChiave, const QList<Elemento>& elementi,
                          bool& tuttiSelezionati) {
    if (campoChiave.trimmed().isEmpty()) throw EKvaError(QStringLiteral("Codice Non Assegnato"));
    const FrammentoSql campo = FrammentoSql::identificatore(campoChiave);
    for (const Elemento& e : elementi)
        if (!e.selezionato) tuttiSelezionati = false;
    if (tuttiSelezionati) return FrammentoSql("0=0");
    const QStringList codici = CodiciSelezionati(elementi);
    if (codici.isEmpty()) return FrammentoSql("1=1");
    // The array's text form comes from the database layer (quotes,
    // backslashes and braces escaped); it travels as a parameter with no
    // type, never inside the statement.
    const valori::Legato lista = valori::lega(QVariant(codici));
    const QVariant senzaTipo = QVariant::fromValue(valori::TestoServer{lista.dati, 0});
    return campo + " = ANY(" + FrammentoSql::valore(senzaTipo) + ")";
}

QStringList CodiciSelezionati(const QList<Elemento>& elementi) {
    QStringList codici;
    for (const Elemento& e : elementi)
        if (e.selezionato) codici << e.codice.toString();
    return codici;
}

}  // namespace listaCodici
