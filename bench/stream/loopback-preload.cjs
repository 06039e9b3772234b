// Loaded with `node --require` before peerflix and webtorrent-cli in the stream benchmark.
// It changes where they listen and which peer sources they use, never how they download
// or serve:
// - every TCP server that is given no address listens on 127.0.0.1 (the tools' own HTTP
//   servers and BitTorrent listeners would otherwise listen on every interface);
// - webtorrent-cli has no switches for DHT, trackers, LSD or uTP, so its WebTorrent client
//   is created with them off, like the other two tools (peers come from the magnet's x.pe);
//   peerflix gets --no-dht --no-tracker on its command line instead.
'use strict'

const net = require('net')
const path = require('path')

const LOOPBACK = '127.0.0.1'
const originalListen = net.Server.prototype.listen

net.Server.prototype.listen = function (...args) {
  if (typeof args[0] === 'number' || (typeof args[0] === 'string' && /^\d+$/.test(args[0]))) {
    // listen(port[, host][, backlog][, callback])
    if (typeof args[1] !== 'string') args.splice(1, 0, LOOPBACK)
  } else if (args[0] && typeof args[0] === 'object' && !(args[0] instanceof net.Server) && args[0].path == null &&
             args[0].fd == null && args[0]._handle == null) {
    // listen(options[, callback])
    if (!args[0].host) args[0] = Object.assign({}, args[0], { host: LOOPBACK })
  } else if (args.length === 0 || typeof args[0] === 'function') {
    // listen([callback]): a random port
    args.unshift(0, LOOPBACK)
  }
  return originalListen.apply(this, args)
}

// webtorrent is a CommonJS package that webtorrent-cli (an ES module) imports; the import
// takes the module's exports from the require cache, so replacing them here is enough.
const cliDir = process.argv[1] ? path.dirname(require('fs').realpathSync(process.argv[1])) : process.cwd()
let webtorrentPath = null
if (cliDir.includes('webtorrent-cli')) webtorrentPath = require.resolve('webtorrent', { paths: [cliDir] })
if (webtorrentPath) {
  const WebTorrent = require(webtorrentPath)
  class LoopbackWebTorrent extends WebTorrent {
    constructor (opts = {}) {
      super(Object.assign({}, opts, { dht: false, tracker: false, lsd: false, utp: false, webSeeds: false }))
      process.stderr.write('[loopback-preload] WebTorrent client: dht, tracker, lsd, utp, webSeeds off\n')
    }
  }
  require.cache[webtorrentPath].exports = LoopbackWebTorrent
}
