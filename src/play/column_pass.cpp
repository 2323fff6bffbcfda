#include "play/play.h"

CoinTableData CoinTable;

void columnPass(GameSession&, const AssetSet&) {}
