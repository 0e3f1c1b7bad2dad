#pragma once

class Connection;
class TMDStampaFatture;

// The electronic invoice of a sales invoice or a credit/debit note. The
// client never builds the XML: a server function copies the document into
// the frontier tables and returns the transmission's progressive, the
// electronic-invoice service (configuration "FATTURE CLIENTI" / "URL SERVER" /
// "indirizzo_server") generates the XML of that progressive, and the user
// saves it. The steps run in autocommit, one after another: what a step wrote
// stays when a later one fails, and a new call is a new transmission.
namespace fatturaElettronica {

// "Crea Fattura Elettronica": the server function, the invoice's PDF as an fe_allegati row, the service's XML,
// the save dialog. An error shows its first 300 characters followed by "..." (Errore, Ok) and is raised again.
void CreaFatturaElettronica(Connection& db, TMDStampaFatture& stampa, int idFattura);
// "Crea Documento Elettronico" of a credit or debit note: the same without PDF or attachment.
void CreaDocumentoElettronicoNota(Connection& db, int idNota);

}  // namespace fatturaElettronica
