#pragma once
// The program's wiring: every folder registers its screens, and the services that screens and rules take from
// other folders (through their define.../set... setters and service structs) are installed here. main() makes
// one Servicos at start-up, after the installation settings are read, and keeps it for the program's life;
// its destructor takes every service back.
#include <memory>

namespace core {
class Connection;
}

namespace app {

// Every folder's screens in the registry (core::registraTela); Servicos calls it, and so does a test that opens
// the screens as the program registers them.
void registraTelas();

class Servicos {
public:
    explicit Servicos(core::Connection &conexao);
    ~Servicos();
    Servicos(const Servicos &) = delete;
    Servicos &operator=(const Servicos &) = delete;

private:
    struct Dados;
    std::unique_ptr<Dados> d;
};

} // namespace app
