#!/usr/bin/env python3
# The browser site's build steps that are not the compiler's:
#   sounds DATA_DIR OUT_DIR NAME...  the longer sounds of DATA as Opus, for the
#       browser's Web Audio to decode back into the WAVs the game asks for,
#       and sounds.json, which tells the page each one's WAV layout;
#   pack SITE_DIR TEMPLATE FILE...   kestravon.data compressed, and the service
#       worker (from TEMPLATE), which names every file of this build and the
#       build itself, so that a new build replaces an old one whole.
import gzip
import hashlib
import json
import os
import subprocess
import sys
import wave


def sounds(data_dir, out_dir, names):
    os.makedirs(os.path.join(out_dir, 'sounds'), exist_ok=True)
    listed = []
    for name in names:
        source = os.path.join(data_dir, name + '.wav')
        with wave.open(source, 'rb') as w:
            layout = {'rate': w.getframerate(), 'channels': w.getnchannels(), 'frames': w.getnframes()}
        target = 'sounds/' + name + '.opus'
        # 96 kbit/s stereo (48 mono): where Opus's music is hard to tell
        # from its source.
        rate = 48 * layout['channels']
        subprocess.run(['opusenc', '--quiet', '--bitrate', str(rate), '--comp', '10',
                        source, os.path.join(out_dir, target)], check=True)
        listed.append({'wav': 'DATA/' + name + '.wav', 'file': target, **layout})
    with open(os.path.join(out_dir, 'sounds.json'), 'w') as out:
        json.dump(listed, out, indent=1)
        out.write('\n')


def pack(site, template, files):
    with open(os.path.join(site, 'kestravon.data'), 'rb') as raw:
        data = raw.read()
    # mtime 0 and no name: the same bytes every build.
    with open(os.path.join(site, 'kestravon.data.gz'), 'wb') as out:
        out.write(gzip.compress(data, compresslevel=9, mtime=0))
    digest = hashlib.sha256()
    for name in files:
        with open(os.path.join(site, name), 'rb') as f:
            content = f.read()
        digest.update(name.encode() + b'\0' + hashlib.sha256(content).digest())
    build = digest.hexdigest()[:16]
    with open(template) as t:
        worker = t.read()
    worker = worker.replace('@BUILD@', build).replace('@FILES@', json.dumps(['./'] + list(files)))
    with open(os.path.join(site, 'sw.js'), 'w') as out:
        out.write(worker)


if __name__ == '__main__':
    if len(sys.argv) >= 4 and sys.argv[1] == 'sounds':
        sounds(sys.argv[2], sys.argv[3], sys.argv[4:])
    elif len(sys.argv) >= 4 and sys.argv[1] == 'pack':
        pack(sys.argv[2], sys.argv[3], sys.argv[4:])
    else:
        sys.exit('usage: web_site.py sounds DATA_DIR OUT_DIR NAME... | pack SITE_DIR TEMPLATE FILE...')
