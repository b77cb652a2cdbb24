/*
 * Loads the SAT device's shared library at run time and turns each device command into a call of
 * the export with the same name. The base class owns the library handle, looks symbols up by name
 * and asks its owner for the library name, the session number and the activation code; its own
 * command bodies only raise an error. The derived class keeps one untyped pointer per export,
 * casts it to the right signature when a command runs, and copies the answer into a QByteArray.
 * LoadDLLFunctions has to run before any command, and UnLoadDLLFunctions ends the life of every
 * resolved pointer.
 */
#include "sat/DAZuSATClass.h"

#include "sat/DAZuSAT.h"

#include <QFileInfo>

#include <dlfcn.h>

namespace sat {

namespace {
using FnS = char *(*)(int);
using FnSC = char *(*)(int, const char *);
using FnSCT = char *(*)(int, const char *, const char *);
using FnSCTT = char *(*)(int, const char *, const char *, const char *);
using FnSCI = char *(*)(int, const char *, int);
using FnAtivar = char *(*)(int, int, const char *, const char *, int);
using FnTrocar = char *(*)(int, const char *, int, const char *, const char *);

// Gives an untyped symbol address back its function signature. The compiler cannot check F against
// the real export, so a wrong alias compiles and then corrupts the call; the alias chosen in each
// command must match the library's parameter list exactly.
template <typename F>
F fn(void *p)
{
    return reinterpret_cast<F>(p);
}
} // namespace

// ---- TDAZuSATClass ----------------------------------------------------------------------------

TDAZuSATClass::TDAZuSATClass(TDAZuSAT &owner) : fpOwner(owner), fpModeloStr(QStringLiteral("Não Definido")) {}

// The qualified call names the base version explicitly, since the derived part is already gone
// here. When a derived destructor has closed the library, the handle is null and this does
// nothing.
TDAZuSATClass::~TDAZuSATClass() { TDAZuSATClass::UnLoadDLLFunctions(); }

// These three read through to the owner on each call and cache nothing, so a new library name,
// session number or activation code is seen by the next read. The owner must outlive this object.
QString TDAZuSATClass::GetNomeDLL() const { return fpOwner.NomeDLL(); }
int TDAZuSATClass::GetnumeroSessao() const { return fpOwner.numeroSessao(); }
QByteArray TDAZuSATClass::GetcodigoDeAtivacao() const { return fpOwner.codigoDeAtivacao(); }

// Does not return normally: the base command bodies below have no return statement and rely on
// this throw.
void TDAZuSATClass::ErroAbstract(const QString &NomeProcedure) const
{
    throw EDAZuSATErro(QStringLiteral("Procedure: %1 \r\n não implementada para o SAT: %2").arg(NomeProcedure, GetModeloStr()) +
                       QStringLiteral("\r\n\r\nAjude no desenvolvimento do DAZuSAT. "));
}

void TDAZuSATClass::LoadDLLFunctions() { ErroAbstract(QStringLiteral("LoadDLLFunctions")); }

// Nulling the handle makes a repeated call harmless and lets the next symbol lookup open the
// library again.
void TDAZuSATClass::UnLoadDLLFunctions()
{
    if (m_biblioteca) {
        dlclose(m_biblioteca);
        m_biblioteca = nullptr;
    }
}

// Resolves one export into LibPointer, opening the library on the first lookup and sharing that
// handle with the later ones. It either leaves LibPointer non-null or throws EDAZuSATErro.
void TDAZuSATClass::FunctionDetectLibSAT(const char *FuncName, void *&LibPointer)
{
    // A pointer already resolved is kept, so loading twice costs little. It also means a changed
    // library name has no effect on it until the pointers are cleared by an unload.
    if (LibPointer)
        return;
    const QString nome = GetNomeDLL();
    // Only a name with a slash is checked on disk: "/opt/sat/libsat.so" must be an existing file,
    // while a bare "libsat.so" goes straight to dlopen, which searches the system's library paths.
    if (nome.contains(QLatin1Char('/')) && !QFileInfo(nome).isFile())
        throw EDAZuSATErro(QStringLiteral("Arquivo não encontrado: ") + nome);
    // RTLD_NOW binds the library's own undefined symbols at once, so a missing dependency shows up
    // here and not in the middle of a command. RTLD_LOCAL keeps its symbols from being used to
    // resolve those of libraries loaded later.
    if (!m_biblioteca)
        m_biblioteca = dlopen(QFile::encodeName(nome).constData(), RTLD_NOW | RTLD_LOCAL);
    if (m_biblioteca)
        LibPointer = dlsym(m_biblioteca, FuncName);
    // One test covers both failures, a library that did not open and an export that it lacks, so
    // the message is the same for the two.
    if (!LibPointer)
        throw EDAZuSATErro(QStringLiteral("Erro ao carregar a função: %1 na Biblioteca: %2").arg(QString::fromLatin1(FuncName), nome));
}

// Takes a private copy up to the first NUL, so the answer no longer depends on the library's
// buffer. A null answer and an empty one both give an empty array; m_respostaNula is what tells
// them apart.
QByteArray TDAZuSATClass::copiar(const char *resposta)
{
    m_respostaNula = resposta == nullptr;
    return resposta ? QByteArray(resposta) : QByteArray();
}

// Default bodies for models that do not override a command: each raises the error with the
// command's name and the model's text.
QByteArray TDAZuSATClass::AssociarAssinatura(const QByteArray &, const QByteArray &) { ErroAbstract(QStringLiteral("AssociarAssinatura")); }
QByteArray TDAZuSATClass::AtivarSAT(int, const QByteArray &, int) { ErroAbstract(QStringLiteral("AtivarSAT")); }
QByteArray TDAZuSATClass::AtualizarSoftwareSAT() { ErroAbstract(QStringLiteral("AtualizarSoftwareSAT")); }
QByteArray TDAZuSATClass::BloquearSAT() { ErroAbstract(QStringLiteral("BloquearSAT")); }
QByteArray TDAZuSATClass::CancelarUltimaVenda(const QByteArray &, const QByteArray &) { ErroAbstract(QStringLiteral("CancelarUltimaVenda")); }
QByteArray TDAZuSATClass::ComunicarCertificadoICPBRASIL(const QByteArray &) { ErroAbstract(QStringLiteral("ComunicarCertificadoICPBRASIL")); }
QByteArray TDAZuSATClass::ConfigurarInterfaceDeRede(const QByteArray &) { ErroAbstract(QStringLiteral("ConfigurarInterfaceDeRede")); }
QByteArray TDAZuSATClass::ConsultarNumeroSessao(int) { ErroAbstract(QStringLiteral("ConsultarNumeroSessao")); }
QByteArray TDAZuSATClass::ConsultarSAT() { ErroAbstract(QStringLiteral("ConsultarSAT")); }
QByteArray TDAZuSATClass::ConsultarStatusOperacional() { ErroAbstract(QStringLiteral("ConsultarStatusOperacional")); }
QByteArray TDAZuSATClass::DesbloquearSAT() { ErroAbstract(QStringLiteral("DesbloquearSAT")); }
QByteArray TDAZuSATClass::EnviarDadosVenda(const QByteArray &) { ErroAbstract(QStringLiteral("EnviarDadosVenda")); }
QByteArray TDAZuSATClass::ExtrairLogs() { ErroAbstract(QStringLiteral("ExtrairLogs")); }
QByteArray TDAZuSATClass::TesteFimAFim(const QByteArray &) { ErroAbstract(QStringLiteral("TesteFimAFim")); }
QByteArray TDAZuSATClass::TrocarCodigoDeAtivacao(const QByteArray &, int, const QByteArray &) { ErroAbstract(QStringLiteral("TrocarCodigoDeAtivacao")); }
QByteArray TDAZuSATClass::ConsultarUltimaSessaoFiscal() { ErroAbstract(QStringLiteral("ConsultarUltimaSessaoFiscal")); }

// ---- TDAZuSATDinamico_stdcall -----------------------------------------------------------------

TDAZuSATDinamico_stdcall::TDAZuSATDinamico_stdcall(TDAZuSAT &owner) : TDAZuSATClass(owner)
{
    fpModeloStr = QStringLiteral("Emulador_SAT_Dinamico");
}

TDAZuSATDinamico_stdcall::~TDAZuSATDinamico_stdcall() { TDAZuSATDinamico_stdcall::UnLoadDLLFunctions(); }

// The first fifteen exports are required. A missing one throws and stops the sequence, leaving the
// library open and the earlier pointers set; a new attempt skips those and resumes at the one that
// failed.
void TDAZuSATDinamico_stdcall::LoadDLLFunctions()
{
    FunctionDetectLibSAT("AssociarAssinatura", xSAT_AssociarAssinatura);
    FunctionDetectLibSAT("AtivarSAT", xSAT_AtivarSAT);
    FunctionDetectLibSAT("AtualizarSoftwareSAT", xSAT_AtualizarSoftwareSAT);
    FunctionDetectLibSAT("BloquearSAT", xSAT_BloquearSAT);
    FunctionDetectLibSAT("CancelarUltimaVenda", xSAT_CancelarUltimaVenda);
    FunctionDetectLibSAT("ComunicarCertificadoICPBRASIL", xSAT_ComunicarCertificadoICPBRASIL);
    FunctionDetectLibSAT("ConfigurarInterfaceDeRede", xSAT_ConfigurarInterfaceDeRede);
    FunctionDetectLibSAT("ConsultarNumeroSessao", xSAT_ConsultarNumeroSessao);
    FunctionDetectLibSAT("ConsultarSAT", xSAT_ConsultarSAT);
    FunctionDetectLibSAT("ConsultarStatusOperacional", xSAT_ConsultarStatusOperacional);
    FunctionDetectLibSAT("DesbloquearSAT", xSAT_DesbloquearSAT);
    FunctionDetectLibSAT("EnviarDadosVenda", xSAT_EnviarDadosVenda);
    FunctionDetectLibSAT("ExtrairLogs", xSAT_ExtrairLogs);
    FunctionDetectLibSAT("TesteFimAFim", xSAT_TesteFimAFim);
    FunctionDetectLibSAT("TrocarCodigoDeAtivacao", xSAT_TrocarCodigoDeAtivacao);
    // Swallowing the error leaves this pointer null, so a library without the export still loads
    // and only the ConsultarUltimaSessaoFiscal command fails, at its own null check.
    try {
        FunctionDetectLibSAT("ConsultarUltimaSessaoFiscal", xSAT_ConsultarUltimaSessaoFiscal);
    } catch (const EDAZuSATErro &) {
        // optional export
    }
}

// Each pointer that LoadDLLFunctions fills must be listed here too. One left out would keep an
// address from the closed library, and the next load would skip it as already resolved.
void TDAZuSATDinamico_stdcall::limparPonteiros()
{
    for (void **p : {&xSAT_AssociarAssinatura, &xSAT_AtivarSAT, &xSAT_AtualizarSoftwareSAT, &xSAT_BloquearSAT,
                     &xSAT_CancelarUltimaVenda, &xSAT_ComunicarCertificadoICPBRASIL, &xSAT_ConfigurarInterfaceDeRede,
                     &xSAT_ConsultarNumeroSessao, &xSAT_ConsultarSAT, &xSAT_ConsultarStatusOperacional,
                     &xSAT_DesbloquearSAT, &xSAT_EnviarDadosVenda, &xSAT_ExtrairLogs, &xSAT_TesteFimAFim,
                     &xSAT_TrocarCodigoDeAtivacao, &xSAT_ConsultarUltimaSessaoFiscal})
        *p = nullptr;
}

// After dlclose the resolved addresses are no longer valid, so they are cleared along with the
// handle; commands then raise an error and do not jump into unmapped code.
void TDAZuSATDinamico_stdcall::UnLoadDLLFunctions()
{
    TDAZuSATClass::UnLoadDLLFunctions();
    limparPonteiros();
}

// Each call: texts as NUL-terminated strings (an empty text is "", never null), the activation
// code asked of the owner when the export takes one, then the session number first.
#define SAT_CHAMAR(ponteiro, nome)                                                                  \
    if (!ponteiro)                                                                                  \
        throw EDAZuSATErro(QStringLiteral("Erro ao carregar a função: %1 na Biblioteca: %2")         \
                               .arg(QStringLiteral(nome), GetNomeDLL()));

QByteArray TDAZuSATDinamico_stdcall::AssociarAssinatura(const QByteArray &CNPJvalue, const QByteArray &assinaturaCNPJs)
{
    // The pointer is tested before the activation code is requested, so the application is not
    // asked for it when the export is unavailable. The other commands follow the same order.
    SAT_CHAMAR(xSAT_AssociarAssinatura, "AssociarAssinatura");
    const QByteArray cod = GetcodigoDeAtivacao();
    return copiar(fn<FnSCTT>(xSAT_AssociarAssinatura)(GetnumeroSessao(), cod.constData(), CNPJvalue.constData(),
                                                      assinaturaCNPJs.constData()));
}

QByteArray TDAZuSATDinamico_stdcall::AtivarSAT(int subComando, const QByteArray &CNPJ, int cUF)
{
    SAT_CHAMAR(xSAT_AtivarSAT, "AtivarSAT");
    const QByteArray cod = GetcodigoDeAtivacao();
    // Here subComando comes between the session number and the activation code, unlike the other
    // exports, where the code comes second.
    return copiar(fn<FnAtivar>(xSAT_AtivarSAT)(GetnumeroSessao(), subComando, cod.constData(), CNPJ.constData(), cUF));
}

QByteArray TDAZuSATDinamico_stdcall::AtualizarSoftwareSAT()
{
    SAT_CHAMAR(xSAT_AtualizarSoftwareSAT, "AtualizarSoftwareSAT");
    const QByteArray cod = GetcodigoDeAtivacao();
    return copiar(fn<FnSC>(xSAT_AtualizarSoftwareSAT)(GetnumeroSessao(), cod.constData()));
}

QByteArray TDAZuSATDinamico_stdcall::BloquearSAT()
{
    SAT_CHAMAR(xSAT_BloquearSAT, "BloquearSAT");
    const QByteArray cod = GetcodigoDeAtivacao();
    return copiar(fn<FnSC>(xSAT_BloquearSAT)(GetnumeroSessao(), cod.constData()));
}

QByteArray TDAZuSATDinamico_stdcall::CancelarUltimaVenda(const QByteArray &chave, const QByteArray &dadosCancelamento)
{
    SAT_CHAMAR(xSAT_CancelarUltimaVenda, "CancelarUltimaVenda");
    const QByteArray cod = GetcodigoDeAtivacao();
    // The key goes before the cancellation document. Both are plain text pointers, so swapping
    // them would still compile.
    return copiar(fn<FnSCTT>(xSAT_CancelarUltimaVenda)(GetnumeroSessao(), cod.constData(), chave.constData(),
                                                       dadosCancelamento.constData()));
}

QByteArray TDAZuSATDinamico_stdcall::ComunicarCertificadoICPBRASIL(const QByteArray &certificado)
{
    SAT_CHAMAR(xSAT_ComunicarCertificadoICPBRASIL, "ComunicarCertificadoICPBRASIL");
    const QByteArray cod = GetcodigoDeAtivacao();
    return copiar(fn<FnSCT>(xSAT_ComunicarCertificadoICPBRASIL)(GetnumeroSessao(), cod.constData(), certificado.constData()));
}

QByteArray TDAZuSATDinamico_stdcall::ConfigurarInterfaceDeRede(const QByteArray &dadosConfiguracao)
{
    SAT_CHAMAR(xSAT_ConfigurarInterfaceDeRede, "ConfigurarInterfaceDeRede");
    const QByteArray cod = GetcodigoDeAtivacao();
    return copiar(fn<FnSCT>(xSAT_ConfigurarInterfaceDeRede)(GetnumeroSessao(), cod.constData(), dadosConfiguracao.constData()));
}

QByteArray TDAZuSATDinamico_stdcall::ConsultarNumeroSessao(int cNumeroDeSessao)
{
    SAT_CHAMAR(xSAT_ConsultarNumeroSessao, "ConsultarNumeroSessao");
    const QByteArray cod = GetcodigoDeAtivacao();
    // Two session numbers travel here: the first identifies this command, the last is the past
    // session being asked about.
    return copiar(fn<FnSCI>(xSAT_ConsultarNumeroSessao)(GetnumeroSessao(), cod.constData(), cNumeroDeSessao));
}

// The session number is the only argument, so this command runs without requesting the activation
// code.
QByteArray TDAZuSATDinamico_stdcall::ConsultarSAT()
{
    SAT_CHAMAR(xSAT_ConsultarSAT, "ConsultarSAT");
    return copiar(fn<FnS>(xSAT_ConsultarSAT)(GetnumeroSessao()));
}

QByteArray TDAZuSATDinamico_stdcall::ConsultarStatusOperacional()
{
    SAT_CHAMAR(xSAT_ConsultarStatusOperacional, "ConsultarStatusOperacional");
    const QByteArray cod = GetcodigoDeAtivacao();
    return copiar(fn<FnSC>(xSAT_ConsultarStatusOperacional)(GetnumeroSessao(), cod.constData()));
}

QByteArray TDAZuSATDinamico_stdcall::DesbloquearSAT()
{
    SAT_CHAMAR(xSAT_DesbloquearSAT, "DesbloquearSAT");
    const QByteArray cod = GetcodigoDeAtivacao();
    return copiar(fn<FnSC>(xSAT_DesbloquearSAT)(GetnumeroSessao(), cod.constData()));
}

QByteArray TDAZuSATDinamico_stdcall::EnviarDadosVenda(const QByteArray &dadosVenda)
{
    SAT_CHAMAR(xSAT_EnviarDadosVenda, "EnviarDadosVenda");
    const QByteArray cod = GetcodigoDeAtivacao();
    return copiar(fn<FnSCT>(xSAT_EnviarDadosVenda)(GetnumeroSessao(), cod.constData(), dadosVenda.constData()));
}

QByteArray TDAZuSATDinamico_stdcall::ExtrairLogs()
{
    SAT_CHAMAR(xSAT_ExtrairLogs, "ExtrairLogs");
    const QByteArray cod = GetcodigoDeAtivacao();
    return copiar(fn<FnSC>(xSAT_ExtrairLogs)(GetnumeroSessao(), cod.constData()));
}

QByteArray TDAZuSATDinamico_stdcall::TesteFimAFim(const QByteArray &dadosVenda)
{
    SAT_CHAMAR(xSAT_TesteFimAFim, "TesteFimAFim");
    const QByteArray cod = GetcodigoDeAtivacao();
    return copiar(fn<FnSCT>(xSAT_TesteFimAFim)(GetnumeroSessao(), cod.constData(), dadosVenda.constData()));
}

// With an empty first argument, opcao 1 and novoCodigo "87654321", the export receives the
// session, the owner's code, 1, "87654321" and "87654321".
QByteArray TDAZuSATDinamico_stdcall::TrocarCodigoDeAtivacao(const QByteArray &codigoDeAtivacaoOuEmergencia, int opcao,
                                                            const QByteArray &novoCodigo)
{
    SAT_CHAMAR(xSAT_TrocarCodigoDeAtivacao, "TrocarCodigoDeAtivacao");
    // A code given by the caller replaces the owner's, which is then not requested; an empty one
    // falls back to it.
    const QByteArray cod = codigoDeAtivacaoOuEmergencia.isEmpty() ? GetcodigoDeAtivacao() : codigoDeAtivacaoOuEmergencia;
    // The new code fills both of the last two arguments, so the library cannot notice a typing
    // mistake; comparing two typed entries has to happen before this call.
    return copiar(fn<FnTrocar>(xSAT_TrocarCodigoDeAtivacao)(GetnumeroSessao(), cod.constData(), opcao, novoCodigo.constData(),
                                                            novoCodigo.constData()));
}

QByteArray TDAZuSATDinamico_stdcall::ConsultarUltimaSessaoFiscal()
{
    // This check can fail even after a successful load, because the export is optional.
    SAT_CHAMAR(xSAT_ConsultarUltimaSessaoFiscal, "ConsultarUltimaSessaoFiscal");
    const QByteArray cod = GetcodigoDeAtivacao();
    return copiar(fn<FnSC>(xSAT_ConsultarUltimaSessaoFiscal)(GetnumeroSessao(), cod.constData()));
}

#undef SAT_CHAMAR

} // namespace sat
