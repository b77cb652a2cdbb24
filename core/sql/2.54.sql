-- 2.54: data protection officer, ingredient suppliers
ALTER TABLE empresas ADD COLUMN dpo varchar(100);
ALTER TABLE empresas ADD COLUMN dpo_cpf varchar(20);

CREATE TABLE composicao_fornecedor (
    id_composicao integer NOT NULL,
    id_empresa integer NOT NULL,
    id_fornecedor integer NOT NULL,
    codigo_fornecedor varchar(50) NOT NULL,
    CONSTRAINT pk_composicao_fornecedor PRIMARY KEY (id_composicao, id_empresa, id_fornecedor, codigo_fornecedor)
);

insert into log_versao (versao, data_lancamento, data_atualizacao) values ('2.54.0.0', '2020-01-20', localtimestamp);
