#pragma once
// What the SAT component needs of an extract printer and of a mail sender. The extract printers
// (fiscal_print) implement ISatExtrato; app/ or the caller provides the mail sender.
//
// The SAT link is two-way: TDAZuSAT::SetExtrato(e) sets e's DAZuSAT() to the component (and unlinks
// the extract linked before); destroying either side clears the other's link.
#include <QByteArray>
#include <QString>

namespace sat {

class TDAZuSAT;
namespace dznCFe { class TCFe; }
namespace dznCFeCanc { class TCFeCanc; }

class ISatExtrato {
public:
    ISatExtrato() = default;
    ISatExtrato(const ISatExtrato &) = delete;
    ISatExtrato &operator=(const ISatExtrato &) = delete;
    virtual ~ISatExtrato();

    // The linked SAT component (null when none).
    TDAZuSAT *DAZuSAT() const { return m_sat; }
    // Links both ways (null unlinks).
    void SetDAZuSAT(TDAZuSAT *sat);

    // With no document, the linked component's current ones are printed.
    virtual void ImprimirExtrato(dznCFe::TCFe *ACFe = nullptr) = 0;
    virtual void ImprimirExtratoResumido(dznCFe::TCFe *ACFe = nullptr) = 0;
    virtual void ImprimirExtratoCancelamento(dznCFe::TCFe *ACFe = nullptr, dznCFeCanc::TCFeCanc *ACFeCanc = nullptr) = 0;

private:
    friend class TDAZuSAT;
    TDAZuSAT *m_sat = nullptr;
};

class ISatMail {
public:
    virtual ~ISatMail() = default;
    virtual void Clear() = 0;
    virtual void AddAddress(const QString &endereco) = 0;
    virtual void AddCC(const QString &endereco) = 0;
    virtual void SetSubject(const QString &assunto) = 0;
    // Body with mark-up, and the same text without it.
    virtual void SetBody(const QString &corpo) = 0;
    virtual void SetAltBody(const QString &corpo) = 0;
    virtual void AddAttachment(const QByteArray &dados, const QString &nome) = 0;
    virtual void AddAttachmentFile(const QString &arquivo) = 0;
    // Raises on failure.
    virtual void Send() = 0;
};

} // namespace sat
