package lib;

public interface IA {}
