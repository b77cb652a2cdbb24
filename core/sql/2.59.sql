ALTER TABLE materiais ADD COLUMN nao_cobra_tx_servico boolean NOT NULL DEFAULT false;

insert into log_versao (versao, data_lancamento, data_atualizacao) values ('2.59.0.0', '2021-07-12', localtimestamp);
