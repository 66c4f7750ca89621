// The texts the page's code shows (the fixed captions are in index.html).
export const T = {
  play: '演奏中',
  compiled: 'コンパイルしました',
  noEvents: 'イベントがありません',
  loadingSoundFont: '音色を読み込み中…',
  rendering: 'WAVを書き出し中…',
  unencodable: (row: number, column: number) => `シフトJISで表せない文字があります: ${row} 行 ${column} 桁`,
  length: (bars: number, beats: number, seconds: number) =>
    `長さ ${bars} 小節 ${beats} 拍 (${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, '0')})`,
  warnings: (count: number) => `注意 ${count} 件`,
  encodingName: { cp932: 'シフトJIS', utf8: 'UTF-8', utf8bom: 'UTF-8 BOM付き' } as Record<string, string>,
  cannotImport: 'SMFをインポートできません: ',
};
