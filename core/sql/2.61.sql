ALTER TABLE empresas ADD COLUMN separa_tx_servico_nfe boolean NOT NULL DEFAULT false;
ALTER TABLE materiais ADD COLUMN produto_tx_serv boolean NOT NULL DEFAULT false;

insert into log_versao (versao, data_lancamento, data_atualizacao) values ('2.61.0.0', '2021-09-17', localtimestamp);
