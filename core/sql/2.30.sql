insert into log_versao (versao, data_lancamento, data_atualizacao) values ('2.30.0.0', '2018-02-05', localtimestamp);
