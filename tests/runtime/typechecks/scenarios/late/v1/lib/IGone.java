package lib;

// Deleted after compilation (gone.txt).
public interface IGone {}
