// Builds the page into dist/: a static site with relative paths, so it can be served from any
// folder. The SoundFont and the example songs are copied in at build time (not kept in git), and
// the service worker learns the name of every file it must keep for offline use.
import { readFileSync, readdirSync } from 'node:fs';
import { resolve } from 'node:path';
import { defineConfig, type Plugin } from 'vite';

const root = resolve(__dirname, '..');
const soundFont = process.env.PELORUND_SOUNDFONT ?? '/usr/share/sounds/sf2/TimGM6mb.sf2';

function siteFiles(): Plugin {
  return {
    name: 'pelorund-site-files',
    generateBundle(_options, bundle) {
      this.emitFile({ type: 'asset', fileName: 'TimGM6mb.sf2', source: readFileSync(soundFont) });
      const songs = readdirSync(resolve(root, 'examples')).filter((name) => name.endsWith('.mml')).sort();
      for (const name of songs) {
        this.emitFile({ type: 'asset', fileName: `examples/${name}`, source: readFileSync(resolve(root, 'examples', name)) });
      }
      this.emitFile({ type: 'asset', fileName: 'examples/index.json', source: JSON.stringify(songs) });
      const files = ['./', ...Object.keys(bundle), 'TimGM6mb.sf2', 'examples/index.json', ...songs.map((s) => `examples/${s}`)]
        .filter((name) => name !== 'sw.js');
      const worker = readFileSync(resolve(__dirname, 'src/sw.js'), 'utf8')
        .replace('__FILES__', JSON.stringify(files))
        .replace('__VERSION__', String(Date.now()));
      this.emitFile({ type: 'asset', fileName: 'sw.js', source: worker });
    },
  };
}

export default defineConfig({
  base: './',
  resolve: { alias: { '@core': resolve(root, 'build-web/bin') } },
  worker: { format: 'es' },
  build: { outDir: 'dist', emptyOutDir: true, target: 'es2022', chunkSizeWarningLimit: 2000, assetsInlineLimit: 0 },
  plugins: [siteFiles()],
});
