// The platform layer's library; each family folder adds its own sources.
