Kestrel
Harbourmaster Jo
