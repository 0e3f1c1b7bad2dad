#pragma once

// What an invoice window tells the window that opened it. The batch
// invoicing window implements it to check its invoices again once one of
// them is closed; an owner without it is told nothing.
class IProprietarioFattura {
public:
    virtual ~IProprietarioFattura() = default;
    virtual void DopoChiusuraFattura() {}
};
