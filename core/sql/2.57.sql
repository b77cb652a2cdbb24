ALTER TABLE empresas ADD COLUMN loja_id_ifood varchar(250);

insert into log_versao (versao, data_lancamento, data_atualizacao) values ('2.57.0.0', '2020-09-10', localtimestamp);
