"""A front panel in the browser for vqscope instruments: `vqscope-panel [RESOURCE]`."""
