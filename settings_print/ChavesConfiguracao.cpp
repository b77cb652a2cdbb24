/*
 * Reads and writes typed configuration keys (logical, text, integer and decimal) and builds a
 * catalogue that lets them be found and read by name. On the typed keys, ler uses the terminal's
 * file and the caller's default, lerDe a given file and the key's own default, and gravar makes
 * sure the terminal's file exists before writing. The catalogue is generated from one macro list;
 * EntradaDaChave finds an entry in it and LerChave picks the reader from the entry's type. Secret
 * texts have their own read and write functions, and each path must choose them by the same flag.
 */
#include "settings_print/ChavesConfiguracao.h"

#include "core/ConfiguracaoXML.h"
#include "core/uFuncoesConfig.h"

#include <QHash>

namespace settings_print {

namespace {

QString nomeDe(const char *nome)
{
    return QString::fromLatin1(nome);
}

void garanteArquivo(const QString &arquivo)
{
    core::CriaArquivoConfig(arquivo);
}

} // namespace

QString ArquivoConfiguracaoChaves()
{
    return core::CaminhoConfiguracaoTerminal();
}

bool ChaveLogica::ler(bool padraoDoLeitor) const
{
    // The key's own padrao plays no part here; the argument is what the reader receives as
    // default.
    return core::LerBooleanConfig(nomeDe(nome), ArquivoConfiguracaoChaves(), padraoDoLeitor);
}

bool ChaveLogica::lerDe(const QString &arquivo) const
{
    return core::LerBooleanConfig(nomeDe(nome), arquivo, padrao);
}

void ChaveLogica::gravar(bool valor) const
{
    // The path is taken once, so the file that is ensured and the file that is written are the
    // same.
    const QString arquivo = ArquivoConfiguracaoChaves();
    garanteArquivo(arquivo);
    core::GravaBooelanConfig(nomeDe(nome), valor, arquivo);
}

QString ChaveTexto::ler(const QString &padraoDoLeitor) const
{
    const QString arquivo = ArquivoConfiguracaoChaves();
    // The choice must mirror the one in gravar: a value stored by the secret writer has to come
    // back through the secret reader.
    return segredo ? core::LerStringConfigSegredo(nomeDe(nome), arquivo, padraoDoLeitor)
                   : core::LerStringConfig(nomeDe(nome), arquivo, padraoDoLeitor);
}

QString ChaveTexto::lerDe(const QString &arquivo) const
{
    // The default is decoded as UTF-8, so accented text survives, while key names go through
    // Latin-1.
    const QString p = QString::fromUtf8(padrao);
    return segredo ? core::LerStringConfigSegredo(nomeDe(nome), arquivo, p)
                   : core::LerStringConfig(nomeDe(nome), arquivo, p);
}

void ChaveTexto::gravar(const QString &valor) const
{
    const QString arquivo = ArquivoConfiguracaoChaves();
    garanteArquivo(arquivo);
    if (segredo)
        core::GravaStringConfigSegredo(nomeDe(nome), valor, arquivo);
    else
        core::GravaStringConfig(nomeDe(nome), valor, arquivo);
}

int ChaveInteira::ler(int padraoDoLeitor) const
{
    return core::LerIntegerConfig(nomeDe(nome), ArquivoConfiguracaoChaves(), padraoDoLeitor);
}

int ChaveInteira::lerDe(const QString &arquivo) const
{
    return core::LerIntegerConfig(nomeDe(nome), arquivo, padrao);
}

void ChaveInteira::gravar(int valor) const
{
    const QString arquivo = ArquivoConfiguracaoChaves();
    garanteArquivo(arquivo);
    core::GravaIntegerConfig(nomeDe(nome), valor, arquivo);
}

namespace {
// NUMERO is a floating column of the file format: its value is taken back to the four-decimal amount
// it was written from (a four-decimal default goes there and back unchanged).
core::Currency lerValor(const QString &chave, const QString &arquivo, core::Currency padrao)
{
    // For example, 0.1 has no exact double, and fromDouble brings the nearest one back to 0.1000.
    return core::Currency::fromDouble(core::LerFloatConfig(chave, arquivo, padrao.toDouble()));
}
} // namespace

core::Currency ChaveReal::ler(core::Currency padraoDoLeitor) const
{
    return lerValor(nomeDe(nome), ArquivoConfiguracaoChaves(), padraoDoLeitor);
}

core::Currency ChaveReal::lerDe(const QString &arquivo) const
{
    return lerValor(nomeDe(nome), arquivo, padrao);
}

// The last column of a list row is one of these letters, pasted onto VANTORA_ORIGEM_ below; any
// other letter fails to compile.
#define VANTORA_ORIGEM_C OrigemChave::Controle
#define VANTORA_ORIGEM_P OrigemChave::PorNome
#define VANTORA_ORIGEM_W OrigemChave::SemEscrita
#define VANTORA_ORIGEM_E OrigemChave::EstadoTela

const QVector<EntradaChave> &CatalogoChaves()
{
    // Built once, on the first call, and constant afterwards, so references and pointers to its
    // entries stay valid while the program runs.
    static const QVector<EntradaChave> catalogo = [] {
        QVector<EntradaChave> v;
// A row with n = ABC, p = 1 and o = C becomes the name "ABC", type Logico, default true, not
// secret, origin Controle.
#define VANTORA_ENTRADA_B(n, p, pag, o) \
    v.append({QStringLiteral(#n), TipoChave::Logico, QVariant(bool(p)), false, QStringLiteral(pag), VANTORA_ORIGEM_##o});
#define VANTORA_ENTRADA_T(n, p, pag, o) \
    v.append({QStringLiteral(#n), TipoChave::Texto, QVariant(QStringLiteral(p)), false, QStringLiteral(pag), VANTORA_ORIGEM_##o});
// Differs from the plain text entry only in the true that marks the key as secret.
#define VANTORA_ENTRADA_S(n, p, pag, o) \
    v.append({QStringLiteral(#n), TipoChave::Texto, QVariant(QStringLiteral(p)), true, QStringLiteral(pag), VANTORA_ORIGEM_##o});
#define VANTORA_ENTRADA_N(n, p, pag, o) \
    v.append({QStringLiteral(#n), TipoChave::Inteiro, QVariant(int(p)), false, QStringLiteral(pag), VANTORA_ORIGEM_##o});
// The default passes through fromInt, so the list gives it as a whole number. It is stored as a
// Currency inside the QVariant, the type LerChave takes out again.
#define VANTORA_ENTRADA_F(n, p, pag, o) \
    v.append({QStringLiteral(#n), TipoChave::Real, QVariant::fromValue(core::Currency::fromInt(p)), false, \
              QStringLiteral(pag), VANTORA_ORIGEM_##o});
        // The five macros are passed by position, so their order must match the list's parameters.
        VANTORA_CHAVES_CONFIGURACAO(VANTORA_ENTRADA_B, VANTORA_ENTRADA_T, VANTORA_ENTRADA_S, VANTORA_ENTRADA_N,
                                    VANTORA_ENTRADA_F)
#undef VANTORA_ENTRADA_B
#undef VANTORA_ENTRADA_T
#undef VANTORA_ENTRADA_S
#undef VANTORA_ENTRADA_N
#undef VANTORA_ENTRADA_F
        return v;
    }();
    return catalogo;
}

const EntradaChave *EntradaDaChave(const QString &nome)
{
    // Maps each name to its position in the catalogue; if a name were repeated, the later row
    // would win.
    static const QHash<QString, int> indice = [] {
        QHash<QString, int> h;
        const auto &c = CatalogoChaves();
        for (int i = 0; i < c.size(); ++i)
            h.insert(c[i].nome, i);
        return h;
    }();
    // Only the searched name is upper-cased, so catalogue names must be in capitals to be found:
    // "cbBalancaBaud" is looked up as "CBBALANCABAUD".
    const auto it = indice.constFind(nome.toUpper());
    // The pointer refers to the static catalogue, so the caller must not delete it and must test
    // it for null.
    return it == indice.constEnd() ? nullptr : &CatalogoChaves()[it.value()];
}

bool ChaveSecreta(const QString &nome)
{
    const EntradaChave *e = EntradaDaChave(nome);
    // An unknown name also gives false, so false does not prove that the key exists.
    return e && e->segredo;
}

QVariant LerChave(const EntradaChave &chave, const QString &arquivo)
{
    // The default's QVariant was filled according to the same tipo in CatalogoChaves, so each
    // conversion below gets the type it expects. A new type needs a case here as well as its own
    // entry macro.
    switch (chave.tipo) {
    case TipoChave::Logico:
        return core::LerBooleanConfig(chave.nome, arquivo, chave.padrao.toBool());
    case TipoChave::Texto:
        return chave.segredo ? core::LerStringConfigSegredo(chave.nome, arquivo, chave.padrao.toString())
                             : core::LerStringConfig(chave.nome, arquivo, chave.padrao.toString());
    case TipoChave::Inteiro:
        return core::LerIntegerConfig(chave.nome, arquivo, chave.padrao.toInt());
    case TipoChave::Real:
        return QVariant::fromValue(lerValor(chave.nome, arquivo, chave.padrao.value<core::Currency>()));
    }
    // Reached only when tipo holds none of the four values; the result is then an invalid
    // QVariant.
    return {};
}

} // namespace settings_print
