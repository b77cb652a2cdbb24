-- The names of the company's four dining-room environments; each table's environment stays in mesa.ambiente.
CREATE TABLE IF NOT EXISTS ambiente_mesa (
    id_empresa integer NOT NULL,
    ambiente1 varchar(50),
    ambiente2 varchar(50),
    ambiente3 varchar(50),
    ambiente4 varchar(50),
    CONSTRAINT pk_ambiente_mesa PRIMARY KEY (id_empresa)
);

insert into log_versao (versao, data_lancamento, data_atualizacao) values ('2.75.0.0', '2026-12-18', localtimestamp);
